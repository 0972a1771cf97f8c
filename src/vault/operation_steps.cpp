/*
 * Holds the steps that vault operations run while they hold the folder lock. These are the lock
 * helpers, path building, reading UTF-8 text, opening and sealing manifest copies under a
 * passphrase, and sealing and writing configuration entries, either under the shared vault key or
 * under the owner's passphrase. It also looks things up in a manifest and makes new user records.
 * Opened plaintext and serialized manifests are wiped by WipeOnExit on every path out of a step.
 * Writes go through the FileChanges the caller passes in.
 */
#include "vault/operation_steps.hpp"

#include <uuid/uuid.h>

#include <array>
#include <cstdint>

#include "base/utf8.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/key.hpp"
#include "crypto/random_source.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/unicode_text.hpp"

namespace tavrenok::vault {

namespace {

// Takes the opened text by reference and wipes it whether parsing succeeds or fails; a parse error
// is passed on with its location.
Result<models::ConfigEntry, VaultError> parse_entry(std::string& opened, models::EntryParts parts) {
  crypto::WipeOnExit wipe_text(opened);
  auto entry = models::read_config_entry(opened, parts);
  if (!entry) {
    return Err{VaultError::serialization_failed(entry.error().located())};
  }
  return std::move(*entry);
}

}  // namespace

Result<FolderLock, VaultError> lock_for_change(const Vault& vault) {
  return vault.file_system().lock_folder(vault.vault_dir(), LockMode::Exclusive);
}

Result<FolderLock, VaultError> lock_for_reading(const Vault& vault) {
  return vault.file_system().lock_folder(vault.vault_dir(), LockMode::Shared);
}

// Only the project part is lower-cased: "Api" and "api" both map to <configs>/api, which matches
// find_project ignoring case.
std::string project_dir(const Vault& vault, std::string_view project) {
  return vault.configs_dir() + "/" + lower_case(project);
}

Result<std::string, VaultError> read_text(FileSystem& fs, const std::string& path) {
  auto bytes = fs.read_file(path);
  if (!bytes) {
    return bytes;
  }
  // Bytes that read fine but are not UTF-8 are reported as an I/O failure, not as a serialization
  // failure.
  if (!base::is_valid_utf8(*bytes)) {
    return Err{VaultError::io_failed(std::string("stream did not contain valid UTF-8"))};
  }
  return bytes;
}

Result<models::VaultManifest, VaultError> open_manifest_copy(std::string_view sealed,
                                                             std::string_view passphrase) {
  // Every decryption failure, a damaged copy included, is reported as a wrong passphrase; the
  // crypto error's detail is dropped.
  auto opened = crypto::decrypt(sealed, passphrase);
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

Result<std::string, VaultError> seal_manifest(const models::VaultManifest& manifest,
                                              std::string_view passphrase) {
  // The JSON holds the vault key in the clear, so it is wiped on exit whether or not encryption
  // succeeds.
  std::string json = models::write_pretty(manifest);  // holds the vault key
  crypto::WipeOnExit wipe_json(json);
  auto sealed = crypto::encrypt(json, passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return std::move(*sealed);
}

Status<VaultError> save_manifest(const Vault& vault, FileChanges& changes,
                                 const models::VaultManifest& manifest, Actor actor) {
  auto acting = Vault::find_user_by_passphrase(manifest, actor);
  if (!acting) {
    return pass_up(acting);
  }
  auto sealed = seal_manifest(manifest, actor.passphrase);
  if (!sealed) {
    return pass_up(sealed);
  }
  // The copy's path is named after the user that the manifest matched to the actor's passphrase.
  return changes.write_file(vault.manifest_path((*acting)->username), *sealed);
}

Result<SealedFile, VaultError> seal_config(const Vault& vault, const ConfigWrite& write) {
  // Names are refused before any path is built from them.
  if (auto refused = refuse_names(write.project, write.environment)) {
    return Err{std::move(*refused)};
  }
  // A non-empty vault key seals one shared config.enc per environment under that key. An empty key
  // seals a per-user file under the owner's passphrase. A key that does not decode from base64 is
  // reported as InvalidPassphrase.
  if (!write.vault_key.empty()) {
    auto key = crypto::Key::from_base64(write.vault_key);
    if (!key) {
      return Err{VaultError::invalid_passphrase()};
    }
    auto sealed = crypto::encrypt_with_key(write.entry_json, *key);
    if (!sealed) {
      return Err{VaultError::crypto_failed(sealed.error().message())};
    }
    return SealedFile{vault.config_dir(write.project, write.environment) + "/config.enc", std::move(*sealed)};
  }
  // Only the per-user path puts the owner's name into a file name, so it is checked only here.
  if (auto refusal = name_refusal(NameKind::User, write.owner.username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  auto sealed = crypto::encrypt(write.entry_json, write.owner.passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return SealedFile{vault.user_config_path(write.project, write.environment, write.owner.username),
                    std::move(*sealed)};
}

Status<VaultError> write_config(const Vault& vault, FileChanges& changes, const ConfigWrite& write) {
  auto sealed = seal_config(vault, write);
  if (!sealed) {
    return pass_up(sealed);
  }
  // Sealing comes first, so a failed seal creates no folder.
  if (auto made = changes.create_directories(vault.config_dir(write.project, write.environment)); !made) {
    return pass_up(made);
  }
  return changes.write_file(sealed->path, sealed->text);
}

Result<models::ConfigEntry, VaultError> read_config(const Vault& vault, std::string_view project,
                                                    std::string_view environment, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    models::EntryParts parts) {
  const models::User* user = find_user(manifest, reader.username);
  if (user == nullptr) {
    return Err{VaultError::user_not_found(std::string(reader.username))};
  }
  // The role is checked before the names and before any file, so a refused environment never
  // touches the disk.
  if (!models::can_access_environment(user->role, environment)) {
    return Err{VaultError::access_refused(std::string(models::display_text(user->role)) +
                                          " role cannot access " + std::string(environment) +
                                          " environment")};
  }
  if (auto refused = refuse_names(project, environment)) {
    return Err{std::move(*refused)};
  }
  FileSystem& fs = vault.file_system();
  const std::string folder = vault.config_dir(project, environment);
  const std::string shared = folder + "/config.enc";
  // The shared file is tried only when the manifest has a key and the file exists. When the key
  // does not decode from base64, reading falls through to the per-user file with no error.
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
  const std::string own = vault.user_config_path(project, environment, reader.username);
  // A missing per-user file is reported as config_not_found, not as an I/O error.
  if (name_refusal(NameKind::User, reader.username) || !fs.exists(own)) {
    return Err{VaultError::config_not_found(std::string(project), std::string(environment))};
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

const models::User* find_user(const models::VaultManifest& manifest, std::string_view username) {
  for (const auto& user : manifest.users) {
    // The comparison is exact and case-sensitive, unlike find_project and find_environment.
    if (user.username == username) {
      return &user;
    }
  }
  return nullptr;
}

Result<const models::User*, VaultError> require_admin(const models::VaultManifest& manifest, Actor actor,
                                                      const char* refusal) {
  auto acting = Vault::find_user_by_passphrase(manifest, actor);
  // When no user matches the passphrase, that lookup's error is returned unchanged; only a matched
  // non-admin gets `refusal`.
  if (acting && (*acting)->role != models::Role::Admin) {
    return Err{VaultError::access_refused(refusal)};
  }
  return acting;
}

std::optional<VaultError> refuse_names(std::string_view project, std::string_view environment) {
  if (auto refusal = name_refusal(NameKind::Project, project)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  if (auto refusal = name_refusal(NameKind::Environment, environment)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  return std::nullopt;
}

models::ProjectMeta* find_project(models::VaultManifest& manifest, std::string_view name) {
  for (auto& project : manifest.projects) {
    if (names_match(project.name, name)) {
      return &project;
    }
  }
  return nullptr;
}

models::EnvironmentMeta* find_environment(models::ProjectMeta& project, std::string_view name) {
  for (auto& environment : project.environments) {
    if (names_match(environment.name, name)) {
      return &environment;
    }
  }
  return nullptr;
}

Result<models::User, VaultError> make_user(std::string username, models::Role role,
                                           std::string_view passphrase) {
  // A version 4 UUID from the same random source as the keys; a failing source makes no user.
  std::array<std::uint8_t, 16> bits{};
  if (auto filled = crypto::random_bytes(bits); !filled) {
    return Err{VaultError::crypto_failed(crypto::CryptoError::encryption_failed(filled.error()).message())};
  }
  // Sets the version nibble to 4 and the variant bits to 10: byte 6 of 0xA7 becomes 0x47, and byte
  // 8 of 0xF3 becomes 0xB3.
  bits[6] = static_cast<std::uint8_t>((bits[6] & 0x0F) | 0x40);
  bits[8] = static_cast<std::uint8_t>((bits[8] & 0x3F) | 0x80);
  // 36 characters of UUID text plus the terminating NUL that uuid_unparse_lower writes.
  std::array<char, 37> text{};
  uuid_unparse_lower(bits.data(), text.data());

  // A failed fingerprint makes no user, just as a failed random source does.
  auto fingerprint = crypto::passphrase_fingerprint(passphrase);
  if (!fingerprint) {
    return Err{VaultError::crypto_failed(fingerprint.error().message())};
  }
  models::User user;
  user.id = text.data();
  user.username = std::move(username);
  user.role = role;
  user.created_at = models::now_utc();
  user.passphrase_fingerprint = std::move(*fingerprint);
  return user;
}

}  // namespace tavrenok::vault
