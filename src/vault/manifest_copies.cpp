#include <algorithm>
#include <optional>

#include "base/secret_wipe.hpp"
#include "base/unicode_text.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/key.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/members_record.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/user_record.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

// The folders that the making of a vault made up to .vault, taken away again, innermost first,
// unless the vault was made whole.
class MadeFolders {
 public:
  MadeFolders(FileSystem& files, std::vector<std::string> folders)
      : files_(files), folders_(std::move(folders)) {}
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders() {
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      (void)files_.remove_empty_directory(*it);
    }
  }
  void keep() noexcept { folders_.clear(); }

 private:
  FileSystem& files_;
  std::vector<std::string> folders_;
};

// The members record over the copy of `username` just opened: a copy it does not hold as a member
// (removed, or a copy from before the passphrase it holds) opens nothing, and the users are its.
Status<VaultError> bring_in_members(const HeldVault& held, OpenManifest& manifest, std::string_view username,
                                    std::string_view passphrase) {
  auto members = read_members(held, manifest.vault_key, &manifest.unopened);
  if (!members) {
    return pass_up(members);
  }
  if (auto checked = check_members(*members, manifest.members_counter); !checked) {
    return checked;
  }
  // A copy that a sync tool brought back after its user was removed opens nothing.
  if (members->is_removed(username)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  members->apply_to(manifest.users);
  manifest.members_counter = std::max(manifest.members_counter, members->counter());
  if (members->member(username) != nullptr) {
    if (auto known = Vault::find_user_by_passphrase(manifest, {username, passphrase}); !known) {
      return pass_up(known);
    }
  }
  return Unit{};
}

}  // namespace

Result<OpenManifest, VaultError> Vault::initialize(std::string_view admin_name,
                                                   std::string_view passphrase) const {
  if (auto refusal = new_name_refusal(NameKind::User, admin_name)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  if (exists()) {
    return Err{VaultError::vault_already_exists(vault_dir())};
  }
  auto admin = make_user(base::lower_case(admin_name), models::Role::Admin, passphrase);
  if (!admin) {
    return pass_up(admin);
  }
  OpenManifest manifest;
  manifest.version = "1.0.0";
  manifest.created_at = models::now_utc();
  auto key = crypto::Key::generate();
  if (!key) {
    return Err{VaultError::crypto_failed(key.error().message())};
  }
  manifest.vault_key = key->to_base64();
  manifest.users.push_back(std::move(*admin));
  // Sealed before the first file step, so that no derivation lies between it and the last.
  auto sealed = seal_manifest(manifest, passphrase);
  if (!sealed) {
    base::wipe(manifest.vault_key);
    return pass_up(sealed);
  }

  std::optional<HeldVault> held;  // declared first: released after a roll-back has run
  const auto fail = [&manifest](VaultError error) -> Result<OpenManifest, VaultError> {
    base::wipe(manifest.vault_key);
    return Err{std::move(error)};
  };
  // Making .vault is the step that claims the folder: when another process made it first, this
  // creation loses and writes nothing.
  auto made = fs_->create_directories(vault_dir());
  if (!made) {
    // The first write into the chosen folder: a refusal here is about that folder.
    if (const auto os_error = made.error().os_error()) {
      return fail(VaultError::io_failed("cannot create the vault in the folder " + path_ + ": " +
                                        VaultError::io_failed(*os_error).detail()));
    }
    return fail(std::move(made).error());
  }
  const bool made_vault = !made->empty() && made->back() == vault_dir();
  MadeFolders made_folders(*fs_, std::move(*made));
  if (!made_vault) {
    return fail(VaultError::vault_already_exists(vault_dir()));
  }
  auto locked = lock_for_change(*this);
  if (!locked) {
    return fail(std::move(locked).error());
  }
  FileChanges changes(held.emplace(std::move(*locked)));
  if (auto configs = changes.create_directories(std::string(layout::kConfigs)); !configs) {
    return fail(std::move(configs).error());
  }
  if (auto written = changes.write_file(manifest_file(manifest.users.front().username), *sealed); !written) {
    return fail(std::move(written).error());
  }
  changes.commit();
  made_folders.keep();
  manifest.sealed_copy = std::move(*sealed);
  return manifest;
}

Result<OpenManifest, VaultError> Vault::load_manifest(std::string_view username,
                                                      std::string_view passphrase) const {
  // No copy can exist under a name that may not be part of a file name.
  if (name_refusal(NameKind::User, username)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  auto opened = open_user_copy(*lock, username, passphrase);
  if (!opened) {
    return pass_up(opened);
  }
  OpenManifest& manifest = *opened;
  if (auto held = bring_in_members(*lock, manifest, username, passphrase); !held) {
    base::wipe(manifest.vault_key);
    return pass_up(held);
  }
  return std::move(manifest);
}

Status<VaultError> Vault::save_manifest(const models::VaultManifest& manifest, Actor actor) const {
  if (auto acting = find_user_by_passphrase(manifest, actor); !acting) {
    return pass_up(acting);
  }
  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*lock);
  if (auto saved = vault::save_manifest(changes, manifest, actor); !saved) {
    return saved;
  }
  changes.commit();
  return Unit{};
}

Result<const models::User*, VaultError> Vault::find_user_by_passphrase(const models::VaultManifest& manifest,
                                                                       Actor actor) {
  auto fingerprint = crypto::passphrase_fingerprint(actor.passphrase);
  if (!fingerprint) {
    return Err{VaultError::crypto_failed(fingerprint.error().message())};
  }
  for (const auto& user : manifest.users) {
    if (user.username == actor.username) {
      if (user.passphrase_fingerprint == *fingerprint) {
        return &user;
      }
      break;
    }
  }
  return Err{VaultError::invalid_passphrase()};
}

Status<VaultError> Vault::look_at_members(OpenManifest& manifest) const {
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  auto members = read_members(*lock, manifest.vault_key, &manifest.unopened);
  if (!members) {
    return pass_up(members);
  }
  if (auto held = check_members(*members, manifest.members_counter); !held) {
    return held;
  }
  members->apply_to(manifest.users);
  manifest.members_counter = std::max(manifest.members_counter, members->counter());
  return Unit{};
}

}  // namespace tavrenok::vault
