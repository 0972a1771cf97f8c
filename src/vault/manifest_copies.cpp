#include <optional>

#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/operation_steps.hpp"
#include "vault/unicode_text.hpp"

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
    return pass_up(made);
  }
  if (!*made) {
    return Err{VaultError::vault_already_exists(vault_dir())};
  }
  auto locked = lock_for_change(*this);
  if (!locked) {
    return pass_up(locked);
  }
  lock = std::move(*locked);
  if (auto configs = changes.create_directories(configs_dir()); !configs) {
    return pass_up(configs);
  }

  auto admin = make_user(lower_case(admin_name), models::Role::Admin, passphrase);
  if (!admin) {
    return pass_up(admin);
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

  const std::string stored_name = manifest.users.front().username;
  auto saved = vault::save_manifest(*this, changes, manifest, Actor{stored_name, passphrase});
  if (!saved) {
    crypto::wipe(manifest.vault_key);
    return pass_up(saved);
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
  FolderLock lock = lock_for_reading(*this);
  const std::string path = manifest_path(username);
  if (!fs_->exists(path)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  auto sealed = read_text(*fs_, path);
  if (!sealed) {
    return pass_up(sealed);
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

Status<VaultError> Vault::save_manifest(const models::VaultManifest& manifest, Actor actor) const {
  if (auto acting = find_user_by_passphrase(manifest, actor); !acting) {
    return pass_up(acting);
  }
  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*fs_);
  if (auto saved = vault::save_manifest(*this, changes, manifest, actor); !saved) {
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

}  // namespace tavrenok::vault
