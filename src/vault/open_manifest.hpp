#pragma once

// A manifest as a session holds it: the index opened from, or last written to, the acting user's
// copy, together with that copy's sealed text. A change compares the text with the copy on disk to
// tell whether another process has replaced the copy since (every save seals afresh, so equal
// texts mean the same save).

#include <string>
#include <utility>

#include "base/secret_wipe.hpp"
#include "models/records.hpp"
#include "vault/file_bounds.hpp"
#include "vault/folder_look.hpp"

namespace tavrenok::vault {

struct OpenManifest : models::VaultManifest {
  // Empty when not known: the next change then opens the copy again.
  std::string sealed_copy;
  // The session's last look at the folder; the project list is made from it.
  FolderLook look;
  // The files beside that did not open for this session's reader, not read again until they change.
  UnopenedFiles unopened;

  OpenManifest() = default;
  OpenManifest(models::VaultManifest manifest, std::string copy)
      : models::VaultManifest(std::move(manifest)), sealed_copy(std::move(copy)) {}

  // The index as opened from `copy`; the former vault key is wiped.
  void replace_with(models::VaultManifest opened, std::string copy) {
    base::wipe(vault_key);
    unopened.clear();  // the key they did not open under may be another now
    static_cast<models::VaultManifest&>(*this) = std::move(opened);
    sealed_copy = std::move(copy);
  }
};

}  // namespace tavrenok::vault
