/*
 * Seals configuration entries into files and reads them back. seal_config picks the form: with a
 * vault key the entry is encrypted under that key into the shared file, otherwise under the
 * owner's passphrase into a file named for the owner. read_config mirrors this. It first checks
 * the reader with refuse_reader, then tries the shared file under the vault key and falls back to
 * the reader's own file. It then parses the entry and uses belongs_in to check that the entry's
 * names fit the folder it was read from. Failing to open, parse or place an existing file yields
 * DamagedConfig, while finding no file at all yields ConfigNotFound.
 */
#include "vault/config_sealing.hpp"

#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "vault/entry_place.hpp"
#include "vault/look_ups.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

// The plaintext is wiped on every return path, parsed or not; a parse error becomes
// SerializationFailed with its location, which read_config turns into DamagedConfig.
Result<models::ConfigEntry, VaultError> parse_entry(std::string& opened, models::EntryParts parts) {
  base::WipeOnExit wipe_text(opened);
  auto entry = models::read_config_entry(opened, parts);
  if (!entry) {
    return Err{VaultError::serialization_failed(entry.error().located())};
  }
  return std::move(*entry);
}

}  // namespace

Result<SealedFile, VaultError> seal_config(const ConfigWrite& write) {
  // The names become folders of the file's path, so they are refused before any path is built from
  // them.
  if (auto refused = refuse_names(write.name)) {
    return Err{std::move(*refused)};
  }
  // A non-empty vault key selects the shared config file; an empty one means each user's own file,
  // sealed under their passphrase.
  if (!write.vault_key.empty()) {
    auto key = crypto::Key::from_base64(write.vault_key);
    if (!key) {
      // A key text that does not decode is reported as InvalidPassphrase rather than as a crypto
      // failure.
      return Err{VaultError::invalid_passphrase()};
    }
    auto sealed = crypto::encrypt_with_key(write.entry_json, *key);
    if (!sealed) {
      return Err{VaultError::crypto_failed(sealed.error().message())};
    }
    return SealedFile{layout::shared_config(write.name), std::move(*sealed)};
  }
  // The username becomes part of the file name, so a name that fails the user check can have no
  // file.
  if (auto refusal = name_refusal(NameKind::User, write.owner.username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  auto sealed = crypto::encrypt(write.entry_json, write.owner.passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return SealedFile{layout::user_config(write.name, write.owner.username), std::move(*sealed)};
}

// Nothing is created when sealing fails; the folders come first because a new project or
// environment has none yet. The writes stay in `changes` until its owner commits them.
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
  // Every decrypt failure maps to InvalidPassphrase, so a wrong passphrase and a file that does
  // not open look alike; read errors pass up unchanged.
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
  // Checked in this order: the user must exist, the role must allow this environment, and only
  // then are the names checked.
  if (auto refused = models::read_refusal(user->role, name.environment)) {
    return VaultError::access_refused(std::move(*refused));
  }
  return refuse_names(name);
}

namespace {

// A file that was read, but whose bytes are no text (the system gave no error).
bool is_unreadable_text(const VaultError& error) {
  // read_text read the bytes but they were no text; callers count such a file as damaged, not as
  // an I/O failure.
  return error.kind() == VaultErrorKind::IoFailed && !error.os_error();
}

}  // namespace

bool belongs_in(const HeldVault& vault, ConfigName name, std::string_view project,
                std::string_view environment, bool shared_key) {
  const std::string project_folder = folder_name(name.project);
  const std::string environment_folder = folder_name(name.environment);
  return entry_belongs(
      project, environment, {project_folder, environment_folder, shared_key},
      [&vault](std::string_view folder) { return vault.exists(base::join_path(layout::kConfigs, folder)); });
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
  // When the vault key does not decode, the shared file is skipped and the reader's own file is
  // tried. `shared_key` records which form opened, because belongs_in compares the project only in
  // the shared form.
  if (!manifest.vault_key.empty() && vault.exists(shared)) {
    if (auto key = crypto::Key::from_base64(manifest.vault_key)) {
      auto sealed = read_text(vault, shared);
      if (!sealed) {
        return is_unreadable_text(sealed.error()) ? damaged() : pass_up(sealed);
      }
      auto decrypted = crypto::decrypt_with_key(*sealed, *key);
      if (!decrypted) return damaged();
      opened = std::move(*decrypted);
      shared_key = true;
    }
  }
  if (!opened) {
    // A stored name that could not be part of a file name has no file of its own.
    const std::string own = layout::user_config(name, reader.username);
    // Neither file exists, or the username could name no file: not found rather than damaged.
    if (name_refusal(NameKind::User, reader.username) || !vault.exists(own)) {
      return Err{VaultError::config_not_found(std::string(name.project), std::string(name.environment))};
    }
    auto decrypted = open_under_passphrase(vault, own, reader.passphrase);
    if (!decrypted) {
      // The reader's own file failing under their passphrase, or holding no text, is
      // DamagedConfig; other errors pass up.
      if (decrypted.error().kind() == VaultErrorKind::InvalidPassphrase ||
          is_unreadable_text(decrypted.error())) {
        return damaged();
      }
      return pass_up(decrypted);
    }
    opened = std::move(*decrypted);
  }
  auto entry = parse_entry(*opened, parts);
  // A config.enc copied in from another environment's folder parses, but it names that environment
  // and fails here, exactly as an unparseable file does.
  if (!entry || !belongs_in(vault, name, entry->project, entry->environment, shared_key)) return damaged();
  return entry;
}

std::optional<VaultError> refuse_changed_since(const models::ConfigEntry& current,
                                               std::optional<models::Timestamp> expected_updated_at) {
  // Without an expected time there is no check; any difference at all refuses.
  if (expected_updated_at && current.updated_at != *expected_updated_at) {
    return VaultError::changed_since_opened();
  }
  return std::nullopt;
}

}  // namespace tavrenok::vault
