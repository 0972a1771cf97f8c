#include "commands/session_commands.hpp"

#include <algorithm>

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

}  // namespace

bool check_vault(std::string_view vault_path) { return vault::Vault(std::string(vault_path)).exists(); }

Result<UnlockResponse, vault::VaultError> unlock_vault(AppState& state, std::string_view vault_path,
                                                       std::string_view username,
                                                       std::string_view passphrase) {
  vault::Vault vault{std::string(vault_path)};
  if (!vault.exists()) return Err{vault::VaultError::vault_not_found(std::string(vault_path))};

  const auto stored_name = base::lower_case(username);
  auto opened = vault.load_manifest(stored_name, passphrase);
  if (!opened) return pass_up(opened);
  auto& manifest = opened.value();
  ManifestWiper wiper(manifest);

  const auto user = std::find_if(manifest.users.begin(), manifest.users.end(),
                                 [&](const models::User& u) { return u.username == stored_name; });
  if (user == manifest.users.end()) return Err{vault::VaultError::user_not_found(std::string(username))};

  UnlockResponse reply{*user, manifest.projects};
  replace_session(state, std::move(vault), manifest, reply.user, passphrase);
  return reply;
}

Result<UnlockResponse, vault::VaultError> init_vault(AppState& state, std::string_view vault_path,
                                                     std::string_view username, std::string_view passphrase) {
  vault::Vault vault{std::string(vault_path)};
  auto created = vault.initialize(username, passphrase);
  if (!created) return pass_up(created);
  auto& manifest = created.value();
  ManifestWiper wiper(manifest);

  // A new vault holds exactly its creator.
  if (manifest.users.empty())
    return Err{vault::VaultError::serialization_failed("the new manifest holds no user")};
  UnlockResponse reply{manifest.users.front(), manifest.projects};
  replace_session(state, std::move(vault), manifest, reply.user, passphrase);
  return reply;
}

Result<UnlockResponse, std::string> get_session(AppState& state) {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{std::string("Vault is locked")};
  const auto& open = session->value();
  return UnlockResponse{open.user, open.manifest.projects};
}

void lock_vault(AppState& state) {
  auto session = state.lock_session();
  session->reset();
}

}  // namespace tavrenok::commands
