/*
 * Shared steps of the vault operations: taking the folder lock, building a project's path, reading
 * a file as checked UTF-8, and sealing the manifest under one passphrase as one user's copy. A
 * changing operation edits a ManifestDraft and then calls save_and_commit. That writes the acting
 * user's sealed copy through FileChanges, and only after that commits the changes and swaps the
 * draft into the caller's manifest. Free functions look users, projects and environments up in a
 * manifest, check for an admin, refuse names that may not become folders, and build new user
 * records.
 */
#include "vault/vault_internals.hpp"

#include <uuid/uuid.h>

#include <array>
#include <cstdint>

#include "base/utf8.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/random_source.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/unicode_text.hpp"

namespace tavrenok::vault {

Result<FolderLock, VaultError> VaultInternals::lock_for_change(const Vault& vault) {
  return fs(vault).lock_folder(vault.vault_dir(), LockMode::Exclusive);
}

FolderLock VaultInternals::lock_for_reading(const Vault& vault) {
  auto lock = fs(vault).lock_folder(vault.vault_dir(), LockMode::Shared);
  // A failed shared lock is dropped rather than reported, and the read goes on holding an empty
  // FolderLock.
  return lock ? std::move(*lock) : FolderLock{};
}

std::string VaultInternals::project_dir(const Vault& vault, std::string_view project) {
  // Only the project name is lower-cased: project "Web" under configs directory C gives C/web.
  return vault.configs_dir() + "/" + lower_case(project);
}

Result<std::string, VaultError> VaultInternals::read_text(const Vault& vault, const std::string& path) {
  auto bytes = fs(vault).read_file(path);
  if (!bytes) {
    return bytes;
  }
  // The check covers every byte read_file returned, so text with any invalid sequence is refused
  // as IoFailed and none of it is passed on.
  if (!base::is_valid_utf8(*bytes)) {
    return Err{VaultError::io_failed(std::string("stream did not contain valid UTF-8"))};
  }
  return bytes;
}

Result<std::string, VaultError> VaultInternals::seal_manifest(const models::VaultManifest& manifest,
                                                              std::string_view passphrase) {
  std::string json = models::write_pretty(manifest);  // holds the vault key
  // The guard is set before encrypt, so the plain JSON is covered on the error return as well as
  // the success one.
  crypto::WipeOnExit wipe_json(json);
  auto sealed = crypto::encrypt(json, passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return std::move(*sealed);
}

Status<VaultError> VaultInternals::write_manifest_copy(const Vault& vault, FileChanges& changes,
                                                       const models::VaultManifest& manifest,
                                                       std::string_view username,
                                                       std::string_view passphrase) {
  auto sealed = seal_manifest(manifest, passphrase);
  if (!sealed) {
    return Err{std::move(sealed).error()};
  }
  // The copy is written through `changes`, the same object that save_and_commit commits once the
  // save succeeds.
  return changes.write_file(vault.manifest_path(username), *sealed);
}

Status<VaultError> VaultInternals::save_manifest(const Vault& vault, FileChanges& changes,
                                                 const models::VaultManifest& manifest,
                                                 std::string_view acting_username,
                                                 std::string_view acting_passphrase) {
  // The passphrase must match a stored user before anything is sealed, so a wrong one writes
  // nothing. The copy is then named from the stored username, not the argument as typed.
  auto acting = Vault::find_user_by_passphrase(manifest, acting_username, acting_passphrase);
  if (!acting) {
    return Err{std::move(acting).error()};
  }
  return write_manifest_copy(vault, changes, manifest, (*acting)->username, acting_passphrase);
}

Status<VaultError> VaultInternals::save_and_commit(const Vault& vault, FileChanges& changes,
                                                   ManifestDraft& draft, models::VaultManifest& manifest,
                                                   std::string_view acting_username,
                                                   std::string_view acting_passphrase) {
  // If the save fails, neither the file changes are committed nor the draft handed back, so the
  // caller's manifest stays as it was.
  if (auto saved = save_manifest(vault, changes, draft.get(), acting_username, acting_passphrase); !saved) {
    return saved;
  }
  changes.commit();
  // After the swap the draft holds the caller's former manifest, whose vault key the draft's
  // destructor then wipes.
  draft.commit_to(manifest);
  return Unit{};
}

const models::User* find_user(const models::VaultManifest& manifest, std::string_view username) {
  for (const auto& user : manifest.users) {
    if (user.username == username) {
      return &user;
    }
  }
  return nullptr;
}

Result<const models::User*, VaultError> require_admin(const models::VaultManifest& manifest,
                                                      std::string_view acting_username,
                                                      std::string_view acting_passphrase,
                                                      const char* refusal) {
  auto acting = Vault::find_user_by_passphrase(manifest, acting_username, acting_passphrase);
  // A failed lookup falls through and is returned as its own error; only a found user who is not
  // an admin gets `refusal`.
  if (acting && (*acting)->role != models::Role::Admin) {
    return Err{VaultError::access_refused(refusal)};
  }
  return acting;
}

std::optional<VaultError> refuse_names(std::string_view project, std::string_view environment) {
  // The project is checked before the environment, so when both are bad the project's refusal is
  // the one reported.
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
    // names_match folds only ASCII letters, and the first match wins: "API" finds a stored "api".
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
  // Sets the version nibble to 4: the high four bits of byte 6 become 0100.
  bits[6] = static_cast<std::uint8_t>((bits[6] & 0x0F) | 0x40);
  // Sets the variant bits to 10 in the top of byte 8, as RFC 4122 random UUIDs require.
  bits[8] = static_cast<std::uint8_t>((bits[8] & 0x3F) | 0x80);
  // Holds 36 characters plus the terminating NUL that uuid_unparse_lower writes.
  std::array<char, 37> text{};
  uuid_unparse_lower(bits.data(), text.data());

  models::User user;
  user.id = text.data();
  user.username = std::move(username);
  user.role = role;
  user.created_at = models::now_utc();
  user.passphrase_fingerprint = crypto::passphrase_fingerprint(passphrase);
  return user;
}

}  // namespace tavrenok::vault
