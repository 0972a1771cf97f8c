#pragma once

// Steps shared by the vault operations. They take no lock: the public methods hold it.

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

class VaultInternals {
 public:
  static FileSystem& fs(const Vault& vault) { return *vault.fs_; }

  // The exclusive lock of a changing operation; failing to take it fails the operation.
  static Result<FolderLock, VaultError> lock_for_change(const Vault& vault);
  // The shared lock of a reading operation. When .vault cannot be opened there is nothing to guard,
  // and the read goes on to find what it finds.
  static FolderLock lock_for_reading(const Vault& vault);

  // <configs>/<project lower-cased>
  static std::string project_dir(const Vault& vault, std::string_view project);

  // The whole file as UTF-8 text.
  static Result<std::string, VaultError> read_text(const Vault& vault, const std::string& path);

  // Seals the manifest under the passphrase and writes the copy of the acting user.
  static Status<VaultError> save_manifest(const Vault& vault, FileChanges& changes,
                                          const models::VaultManifest& manifest,
                                          std::string_view acting_username,
                                          std::string_view acting_passphrase);
  // The manifest as pretty JSON sealed under `passphrase`: the content of a manifest copy.
  static Result<std::string, VaultError> seal_manifest(const models::VaultManifest& manifest,
                                                       std::string_view passphrase);
  // Seals the manifest under `passphrase` and writes it as the copy of `username`.
  static Status<VaultError> write_manifest_copy(const Vault& vault, FileChanges& changes,
                                                const models::VaultManifest& manifest,
                                                std::string_view username, std::string_view passphrase);

  // Saves the acting user's copy of the draft, then keeps every change and hands the draft back.
  static Status<VaultError> save_and_commit(const Vault& vault, FileChanges& changes, ManifestDraft& draft,
                                            models::VaultManifest& manifest, std::string_view acting_username,
                                            std::string_view acting_passphrase);

  static Status<VaultError> write_config(const Vault& vault, FileChanges& changes, std::string_view project,
                                         std::string_view environment, std::string_view entry_json,
                                         std::string_view vault_key, std::string_view username,
                                         std::string_view passphrase);

  static Result<models::ConfigEntry, VaultError> get_config(const Vault& vault, std::string_view project,
                                                            std::string_view environment,
                                                            std::string_view username,
                                                            std::string_view passphrase,
                                                            const models::VaultManifest& manifest);
};

// The AccessRefused error for a project or environment name that may not become a folder, if any.
std::optional<VaultError> refuse_names(std::string_view project, std::string_view environment);

// The user stored under exactly this name, or nullptr.
const models::User* find_user(const models::VaultManifest& manifest, std::string_view username);

// The acting user, who must be an admin; otherwise AccessRefused with `refusal`.
Result<const models::User*, VaultError> require_admin(const models::VaultManifest& manifest,
                                                      std::string_view acting_username,
                                                      std::string_view acting_passphrase,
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
