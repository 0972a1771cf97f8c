#include "vault/config_sealing.hpp"

#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "vault/look_ups.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"

namespace tavrenok::vault {

namespace {

Result<models::ConfigEntry, VaultError> parse_entry(std::string& opened, models::EntryParts parts) {
  base::WipeOnExit wipe_text(opened);
  auto entry = models::read_config_entry(opened, parts);
  if (!entry) {
    return Err{VaultError::serialization_failed(entry.error().located())};
  }
  return std::move(*entry);
}

}  // namespace

Result<SealedFile, VaultError> seal_config(const Vault& vault, const ConfigWrite& write) {
  if (auto refused = refuse_names(write.name)) {
    return Err{std::move(*refused)};
  }
  if (!write.vault_key.empty()) {
    auto key = crypto::Key::from_base64(write.vault_key);
    if (!key) {
      return Err{VaultError::invalid_passphrase()};
    }
    auto sealed = crypto::encrypt_with_key(write.entry_json, *key);
    if (!sealed) {
      return Err{VaultError::crypto_failed(sealed.error().message())};
    }
    return SealedFile{vault.config_dir(write.name) + "/config.enc", std::move(*sealed)};
  }
  if (auto refusal = name_refusal(NameKind::User, write.owner.username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  auto sealed = crypto::encrypt(write.entry_json, write.owner.passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return SealedFile{vault.user_config_path(write.name, write.owner.username), std::move(*sealed)};
}

Status<VaultError> write_config(const Vault& vault, FileChanges& changes, const ConfigWrite& write) {
  auto sealed = seal_config(vault, write);
  if (!sealed) {
    return pass_up(sealed);
  }
  if (auto made = changes.create_directories(vault.config_dir(write.name)); !made) {
    return pass_up(made);
  }
  return changes.write_file(sealed->path, sealed->text);
}

Result<models::ConfigEntry, VaultError> open_config_entry(std::string& opened, models::EntryParts parts) {
  return parse_entry(opened, parts);
}

std::optional<VaultError> refuse_reader(ConfigName name, Actor reader,
                                        const models::VaultManifest& manifest) {
  const models::User* user = find_user(manifest, reader.username);
  if (user == nullptr) {
    return VaultError::user_not_found(std::string(reader.username));
  }
  if (auto refused = models::read_refusal(user->role, name.environment)) {
    return VaultError::access_refused(std::move(*refused));
  }
  return refuse_names(name);
}

Result<models::ConfigEntry, VaultError> read_config(const Vault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    models::EntryParts parts) {
  if (auto refused = refuse_reader(name, reader, manifest)) {
    return Err{std::move(*refused)};
  }
  FileSystem& fs = vault.file_system();
  const std::string folder = vault.config_dir(name);
  const std::string shared = folder + "/config.enc";
  if (!manifest.vault_key.empty() && fs.exists(shared)) {
    if (auto key = crypto::Key::from_base64(manifest.vault_key)) {
      auto sealed = read_text(fs, shared);
      if (!sealed) {
        return pass_up(sealed);
      }
      auto opened = crypto::decrypt_with_key(*sealed, *key);
      if (!opened) {
        return Err{VaultError::invalid_passphrase()};
      }
      return parse_entry(*opened, parts);
    }
  }
  // A stored name that could not be part of a file name has no file of its own.
  const std::string own = vault.user_config_path(name, reader.username);
  if (name_refusal(NameKind::User, reader.username) || !fs.exists(own)) {
    return Err{VaultError::config_not_found(std::string(name.project), std::string(name.environment))};
  }
  auto sealed = read_text(fs, own);
  if (!sealed) {
    return pass_up(sealed);
  }
  auto opened = crypto::decrypt(*sealed, reader.passphrase);
  if (!opened) {
    return Err{VaultError::invalid_passphrase()};
  }
  return parse_entry(*opened, parts);
}

}  // namespace tavrenok::vault
