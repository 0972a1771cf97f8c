#include <optional>

#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/unicode_text.hpp"
#include "vault/vault_internals.hpp"

namespace tavrenok::vault {

Result<models::VaultManifest, VaultError> Vault::initialize(std::string_view admin_name,
                                                            std::string_view passphrase) const {
  if (auto refusal = name_refusal(NameKind::User, admin_name)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  if (exists()) {
    return Err{VaultError::vault_already_exists(vault_dir())};
  }
  std::optional<FolderLock> lock;  // declared first: released after a roll-back has run
  FileChanges changes(*fs_);
  // Making .vault is the step that claims the folder: when another process made it first, this
  // creation loses and writes nothing.
  auto made = changes.create_directories(vault_dir());
  if (!made) {
    return Err{std::move(made).error()};
  }
  if (!*made) {
    return Err{VaultError::vault_already_exists(vault_dir())};
  }
  auto locked = VaultInternals::lock_for_change(*this);
  if (!locked) {
    return Err{std::move(locked).error()};
  }
  lock = std::move(*locked);
  if (auto configs = changes.create_directories(configs_dir()); !configs) {
    return Err{std::move(configs).error()};
  }

  auto admin = make_user(lower_case(admin_name), models::Role::Admin, passphrase);
  if (!admin) {
    return Err{std::move(admin).error()};
  }
  models::VaultManifest manifest;
  manifest.version = "1.0.0";
  manifest.created_at = models::now_utc();
  auto key = crypto::Key::generate();
  if (!key) {
    return Err{VaultError::crypto_failed(key.error().message())};
  }
  manifest.vault_key = key->to_base64();
  manifest.users.push_back(std::move(*admin));

  auto saved = VaultInternals::write_manifest_copy(*this, changes, manifest, manifest.users.front().username,
                                                   passphrase);
  if (!saved) {
    crypto::wipe(manifest.vault_key);
    return Err{std::move(saved).error()};
  }
  changes.commit();
  return manifest;
}

Result<models::VaultManifest, VaultError> Vault::load_manifest(std::string_view username,
                                                               std::string_view passphrase) const {
  // No copy can exist under a name that may not be part of a file name.
  if (name_refusal(NameKind::User, username)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  FolderLock lock = VaultInternals::lock_for_reading(*this);
  const std::string path = manifest_path(username);
  if (!fs_->exists(path)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  auto sealed = VaultInternals::read_text(*this, path);
  if (!sealed) {
    return Err{std::move(sealed).error()};
  }
  auto opened = crypto::decrypt(*sealed, passphrase);
  if (!opened) {
    return Err{VaultError::invalid_passphrase()};
  }
  crypto::WipeOnExit wipe_text(*opened);
  auto manifest = models::read_vault_manifest(*opened);
  if (!manifest) {
    return Err{VaultError::serialization_failed(manifest.error().located())};
  }
  return std::move(*manifest);
}

Status<VaultError> Vault::save_manifest(const models::VaultManifest& manifest,
                                        std::string_view acting_username,
                                        std::string_view acting_passphrase) const {
  auto acting = find_user_by_passphrase(manifest, acting_username, acting_passphrase);
  if (!acting) {
    return Err{std::move(acting).error()};
  }
  auto lock = VaultInternals::lock_for_change(*this);
  if (!lock) {
    return Err{std::move(lock).error()};
  }
  FileChanges changes(*fs_);
  if (auto saved =
          VaultInternals::save_manifest(*this, changes, manifest, acting_username, acting_passphrase);
      !saved) {
    return saved;
  }
  changes.commit();
  return Unit{};
}

Result<const models::User*, VaultError> Vault::find_user_by_passphrase(const models::VaultManifest& manifest,
                                                                       std::string_view acting_username,
                                                                       std::string_view acting_passphrase) {
  const std::string fingerprint = crypto::passphrase_fingerprint(acting_passphrase);
  for (const auto& user : manifest.users) {
    if (user.username == acting_username) {
      if (user.passphrase_fingerprint == fingerprint) {
        return &user;
      }
      break;
    }
  }
  return Err{VaultError::invalid_passphrase()};
}

}  // namespace tavrenok::vault
