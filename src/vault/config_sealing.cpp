#include "vault/config_sealing.hpp"

#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"
#include "base/utf8.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "vault/entry_place.hpp"
#include "vault/file_bounds.hpp"
#include "vault/look_ups.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_paths.hpp"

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

std::string config_file_of(ConfigName name, std::string_view vault_key, std::string_view owner) {
  return vault_key.empty() ? layout::user_config(name, owner) : layout::shared_config(name);
}

Result<SealedFile, VaultError> seal_config(const ConfigWrite& write) {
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
    if (auto refused = refuse_too_large(WrittenKind::Config, sealed->size())) {
      return Err{std::move(*refused)};
    }
    return SealedFile{config_file_of(write.name, write.vault_key, write.owner.username), std::move(*sealed)};
  }
  if (auto refusal = name_refusal(NameKind::User, write.owner.username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  auto sealed = crypto::encrypt(write.entry_json, write.owner.passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  if (auto refused = refuse_too_large(WrittenKind::Config, sealed->size())) {
    return Err{std::move(*refused)};
  }
  return SealedFile{config_file_of(write.name, write.vault_key, write.owner.username), std::move(*sealed)};
}

Status<VaultError> write_config(FileChanges& changes, const ConfigWrite& write) {
  auto sealed = seal_config(write);
  if (!sealed) {
    return pass_up(sealed);
  }
  if (auto made = changes.create_directories(layout::config_folder(write.name)); !made) {
    return pass_up(made);
  }
  return changes.write_file(sealed->name, sealed->text);
}

Result<std::string, VaultError> open_under_passphrase(const HeldVault& vault, const std::string& name,
                                                      std::string_view passphrase) {
  auto sealed = read_text(vault, name);
  if (!sealed) {
    return pass_up(sealed);
  }
  auto opened = crypto::decrypt(*sealed, passphrase);
  if (!opened) {
    return Err{VaultError::invalid_passphrase()};
  }
  return std::move(*opened);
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

namespace {

// The sealed text of a configuration file; nothing when its bytes are no text, as no sealed file is.
Result<std::optional<std::string>, VaultError> read_sealed(const HeldVault& vault, const std::string& name) {
  auto bytes = vault.read_file(name);
  if (!bytes) return pass_up(bytes);
  if (!base::is_valid_utf8(*bytes)) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(*bytes)};
}

}  // namespace

bool belongs_in(const HeldVault& vault, ConfigName name, std::string_view project,
                std::string_view environment, bool shared_key) {
  const std::string project_folder = folder_name(name.project);
  const std::string environment_folder = folder_name(name.environment);
  return entry_belongs(project, environment, {project_folder, environment_folder, shared_key},
                       [&vault](std::string_view other_project, std::string_view other_environment) {
                         return vault.exists(base::join_path(base::join_path(layout::kConfigs, other_project),
                                                             other_environment));
                       });
}

Result<models::ConfigEntry, VaultError> read_config(const HeldVault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    models::EntryParts parts) {
  if (auto refused = refuse_reader(name, reader, manifest)) {
    return Err{std::move(*refused)};
  }
  const auto damaged = [&name] {
    return Err{VaultError::damaged_config(std::string(name.project), std::string(name.environment))};
  };
  const std::string shared = layout::shared_config(name);
  std::optional<std::string> opened;
  bool shared_key = false;
  if (!manifest.vault_key.empty() && vault.exists(shared)) {
    if (auto key = crypto::Key::from_base64(manifest.vault_key)) {
      auto sealed = read_sealed(vault, shared);
      if (!sealed) return pass_up(sealed);
      if (!*sealed) return damaged();
      auto decrypted = crypto::decrypt_with_key(**sealed, *key);
      if (!decrypted) return damaged();
      opened = std::move(*decrypted);
      shared_key = true;
    }
  }
  if (!opened) {
    // A stored name that could not be part of a file name has no file of its own.
    const std::string own = layout::user_config(name, reader.username);
    if (name_refusal(NameKind::User, reader.username) || !vault.exists(own)) {
      return Err{VaultError::config_not_found(std::string(name.project), std::string(name.environment))};
    }
    auto sealed = read_sealed(vault, own);
    if (!sealed) return pass_up(sealed);
    if (!*sealed) return damaged();
    // The session's passphrase opened the reader's copy: their own file that it does not open is damaged.
    auto decrypted = crypto::decrypt(**sealed, reader.passphrase);
    if (!decrypted) return damaged();
    opened = std::move(*decrypted);
  }
  auto entry = parse_entry(*opened, parts);
  if (!entry || !belongs_in(vault, name, entry->project, entry->environment, shared_key)) return damaged();
  return entry;
}

std::optional<VaultError> refuse_changed_since(const models::ConfigEntry& current,
                                               std::optional<models::Timestamp> expected_updated_at) {
  if (expected_updated_at && current.updated_at != *expected_updated_at) {
    return VaultError::changed_since_opened();
  }
  return std::nullopt;
}

}  // namespace tavrenok::vault
