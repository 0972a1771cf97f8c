#pragma once

// Opening and sealing manifest copies, and the draft of the manifest that a change works on. They
// take no lock: the public operations hold it.

#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "base/secret_wipe.hpp"
#include "models/records.hpp"
#include "vault/actor.hpp"
#include "vault/file_changes.hpp"
#include "vault/open_manifest.hpp"
#include "vault/vault.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The manifest an operation changes: a copy of the caller's, handed back only by commit_to().
// The copy's vault key is wiped whichever way the operation ends.
class ManifestDraft {
 public:
  explicit ManifestDraft(const models::VaultManifest& manifest) : draft_(manifest) {}
  ~ManifestDraft() { base::wipe(draft_.vault_key); }
  ManifestDraft(const ManifestDraft&) = delete;
  ManifestDraft& operator=(const ManifestDraft&) = delete;

  models::VaultManifest& get() noexcept { return draft_; }
  // Swaps the draft into `manifest`; the former content is wiped with the draft.
  void commit_to(models::VaultManifest& manifest) noexcept { std::swap(manifest, draft_); }

 private:
  models::VaultManifest draft_;
};

// The manifest that a copy's sealed text holds: InvalidPassphrase when it does not open under
// `passphrase`, SerializationFailed when what it holds is no manifest.
Result<models::VaultManifest, VaultError> open_manifest_copy(std::string_view sealed,
                                                             std::string_view passphrase);
// The copy of `username` (as stored, a name that passed the name check) opened under `passphrase`,
// with its sealed text: UserNotFound when the folder holds no copy of that name.
Result<OpenManifest, VaultError> open_user_copy(const HeldVault& vault, std::string_view username,
                                                std::string_view passphrase);
// The manifest as pretty JSON sealed under `passphrase`: the content of a manifest copy.
Result<std::string, VaultError> seal_manifest(const models::VaultManifest& manifest,
                                              std::string_view passphrase);
// Seals the manifest under the actor's passphrase and writes it as the acting user's copy.
Status<VaultError> save_manifest(FileChanges& changes, const models::VaultManifest& manifest, Actor actor);

}  // namespace tavrenok::vault
