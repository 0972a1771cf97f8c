#pragma once

// Steps shared by the vault operations, over the vault's file-system seam. They take no lock: the
// public operations hold it.

#include <string>
#include <string_view>

#include "crypto/secure_memory.hpp"
#include "models/records.hpp"
#include "vault/file_changes.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {

// The manifest an operation changes: a copy of the caller's, handed back only by commit_to().
// The copy's vault key is wiped whichever way the operation ends.
class ManifestDraft {
 public:
  explicit ManifestDraft(const models::VaultManifest& manifest) : draft_(manifest) {}
  ~ManifestDraft() { crypto::wipe(draft_.vault_key); }
  ManifestDraft(const ManifestDraft&) = delete;
  ManifestDraft& operator=(const ManifestDraft&) = delete;

  models::VaultManifest& get() noexcept { return draft_; }
  // Swaps the draft into `manifest`; the former content is wiped with the draft.
  void commit_to(models::VaultManifest& manifest) noexcept { std::swap(manifest, draft_); }

 private:
  models::VaultManifest draft_;
};

// The exclusive lock of a changing operation; failing to take it fails the operation.
Result<FolderLock, VaultError> lock_for_change(const Vault& vault);
// The shared lock of a reading operation. When .vault cannot be opened the vault cannot be reached,
// and the read fails with that rather than finding nothing.
Result<FolderLock, VaultError> lock_for_reading(const Vault& vault);

// <configs>/<project lower-cased>
std::string project_dir(const Vault& vault, std::string_view project);

// The whole file as UTF-8 text.
Result<std::string, VaultError> read_text(FileSystem& fs, const std::string& path);

// The manifest that a copy's sealed text holds: InvalidPassphrase when it does not open under
// `passphrase`, SerializationFailed when what it holds is no manifest.
Result<models::VaultManifest, VaultError> open_manifest_copy(std::string_view sealed,
                                                             std::string_view passphrase);
// The manifest as pretty JSON sealed under `passphrase`: the content of a manifest copy.
Result<std::string, VaultError> seal_manifest(const models::VaultManifest& manifest,
                                              std::string_view passphrase);
// Seals the manifest under the actor's passphrase and writes it as the acting user's copy.
Status<VaultError> save_manifest(const Vault& vault, FileChanges& changes,
                                 const models::VaultManifest& manifest, Actor actor);
// The sealed text of a configuration file and the path it goes to.
struct SealedFile {
  std::string path;
  std::string text;
};
// Seals the entry as write_config would write it, touching no file.
Result<SealedFile, VaultError> seal_config(const Vault& vault, const ConfigWrite& write);
// Seals and writes one configuration file, creating its folders.
Status<VaultError> write_config(const Vault& vault, FileChanges& changes, const ConfigWrite& write);

// The configuration as the user stored as `reader.username` reads it.
Result<models::ConfigEntry, VaultError> read_config(const Vault& vault, std::string_view project,
                                                    std::string_view environment, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    models::EntryParts parts = models::EntryParts::All);

// The AccessRefused error for a project or environment name that may not become a folder, if any.
std::optional<VaultError> refuse_names(std::string_view project, std::string_view environment);

// The user stored under exactly this name, or nullptr.
const models::User* find_user(const models::VaultManifest& manifest, std::string_view username);

// The acting user, who must be an admin; otherwise AccessRefused with `refusal`.
Result<const models::User*, VaultError> require_admin(const models::VaultManifest& manifest, Actor actor,
                                                      const char* refusal);

// The first project of the manifest whose name matches (ASCII case ignored), or nullptr.
models::ProjectMeta* find_project(models::VaultManifest& manifest, std::string_view name);
// The first environment of the project whose name matches (ASCII case ignored), or nullptr.
models::EnvironmentMeta* find_environment(models::ProjectMeta& project, std::string_view name);

// A new user record: a random UUID, the name as given (already lower-cased), the clock and the
// passphrase's fingerprint.
Result<models::User, VaultError> make_user(std::string username, models::Role role,
                                           std::string_view passphrase);

}  // namespace tavrenok::vault
