#include "commands/session_commands.hpp"

#include <algorithm>
#include <future>

#include "base/secret_wipe.hpp"
#include "base/unicode_text.hpp"

namespace tavrenok::commands {

namespace {

// Installs the new session; the old one, if any, is destroyed (and wiped) here.
void replace_session(AppState& state, vault::Vault vault, vault::OpenManifest& manifest,
                     const models::User& user, std::string_view passphrase) {
  auto session = state.lock_session();
  session->reset();
  session->emplace(std::move(vault), std::move(manifest), user.username, passphrase, user);
}

// For each listed environment, how many other versions the session's user sees beside it.
std::vector<std::vector<std::size_t>> count_other_versions(const SessionState& open) {
  std::vector<std::vector<std::size_t>> counts;
  counts.reserve(open.manifest.projects.size());
  for (const auto& project : open.manifest.projects) {
    auto& per_environment = counts.emplace_back();
    per_environment.reserve(project.environments.size());
    for (const auto& environment : project.environments) {
      per_environment.push_back(
          open.vault.count_other_versions({project.name, environment.name}, open.manifest, open.actor()));
    }
  }
  return counts;
}

}  // namespace

DamagedMarks damaged_marks(const vault::Vault& vault, const vault::OpenManifest& manifest) {
  if (manifest.look.damaged.empty()) return {};
  DamagedMarks marks;
  marks.reserve(manifest.projects.size());
  for (const auto& project : manifest.projects) {
    auto& per_environment = marks.emplace_back();
    per_environment.reserve(project.environments.size());
    for (const auto& environment : project.environments) {
      per_environment.push_back(vault.is_damaged({project.name, environment.name}, manifest));
    }
  }
  return marks;
}

Result<bool, vault::VaultError> check_vault(std::string_view vault_path) {
  return vault::Vault(std::string(vault_path)).holds_vault();
}

Result<UnlockResponse, vault::VaultError> unlock_vault(AppState& state, std::string_view vault_path,
                                                       std::string_view username, std::string_view passphrase,
                                                       bool repair_members) {
  vault::Vault vault{std::string(vault_path)};
  // A folder that cannot be looked into is named as such, not taken for one without a vault.
  auto holds = vault.holds_vault();
  if (!holds) return pass_up(holds);
  if (!*holds) return Err{vault::VaultError::vault_not_found(std::string(vault_path))};

  const auto stored_name = base::lower_case(username);
  // The folders are listed while the passphrase's key is derived: neither needs the other.
  auto listing = std::async(std::launch::async, [&vault] { return vault.list_environment_folders(); });
  auto opened = repair_members ? vault.repair_members(stored_name, passphrase)
                               : vault.load_manifest(stored_name, passphrase);
  if (!opened) return pass_up(opened);
  auto& manifest = opened.value();
  base::WipeOnExit wipe_key(manifest.vault_key);

  const auto user = std::find_if(manifest.users.begin(), manifest.users.end(),
                                 [&](const models::User& u) { return u.username == stored_name; });
  if (user == manifest.users.end()) return Err{vault::VaultError::user_not_found(std::string(username))};
  // The list is the folder's, not the copy's: teammates store and change without writing this copy.
  auto listed = listing.get();
  if (!listed) return pass_up(listed);
  if (auto looked = vault.look_at_folder(manifest, {stored_name, passphrase}, &*listed); !looked)
    return pass_up(looked);

  UnlockResponse reply{*user, manifest.projects, std::nullopt, damaged_marks(vault, manifest)};
  replace_session(state, std::move(vault), manifest, reply.user, passphrase);
  return reply;
}

Result<UnlockResponse, vault::VaultError> init_vault(AppState& state, std::string_view vault_path,
                                                     std::string_view username, std::string_view passphrase) {
  vault::Vault vault{std::string(vault_path)};
  auto created = vault.initialize(username, passphrase);
  if (!created) return pass_up(created);
  auto& manifest = created.value();
  base::WipeOnExit wipe_key(manifest.vault_key);

  // A new vault holds exactly its creator.
  if (manifest.users.empty())
    return Err{vault::VaultError::serialization_failed("the new manifest holds no user")};
  manifest.look.done = true;  // the new vault's folder holds nothing yet
  UnlockResponse reply{manifest.users.front(), manifest.projects, std::nullopt, {}};
  replace_session(state, std::move(vault), manifest, reply.user, passphrase);
  return reply;
}

Result<UnlockResponse, std::string> get_session(AppState& state) {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{std::string("Vault is locked")};
  auto& open = session->value();
  // A folder that cannot be read now keeps the list of the last look; the next command tells why.
  (void)open.vault.look_at_folder(open.manifest, open.actor());
  UnlockResponse reply{open.user, open.manifest.projects, count_other_versions(open),
                       damaged_marks(open.vault, open.manifest)};
  return reply;
}

void lock_vault(AppState& state) {
  auto session = state.lock_session();
  session->reset();
}

}  // namespace tavrenok::commands
