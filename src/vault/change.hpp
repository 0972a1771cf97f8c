#pragma once

// The frame of one changing operation: the exclusive hold of the vault's lock, the session's
// manifest brought up to date with the acting user's copy on disk, a draft of it to change, and
// the file changes to keep or put back.

#include <optional>
#include <string>

#include "models/permissions.hpp"
#include "vault/file_changes.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/members_record.hpp"
#include "vault/open_manifest.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {

class Change {
 public:
  Change(const Vault& vault, OpenManifest& manifest, Actor actor)
      : vault_(vault), manifest_(manifest), actor_(actor) {}
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

  // Takes the hold and compares the acting user's copy on disk with the one the session last read
  // or wrote. When another process has replaced it, it is opened again (one derivation) and the
  // session holds what it opened, whatever becomes of the change. When it is gone, because the
  // user was removed, the change is refused with UserNotFound and nothing is written; so it is when
  // the members record says the user was removed, whatever copy a sync tool brought back. The
  // draft's users are those the record holds, and the acting user's role must allow `action` in it.
  Status<VaultError> begin(models::Action action);

  models::VaultManifest& draft() noexcept { return draft_->get(); }
  // The hold, where every file step of the change starts; there once begin() succeeded.
  const HeldVault& held() const noexcept { return *held_; }
  FileChanges& files() noexcept { return *files_; }
  Actor actor() const noexcept { return actor_; }
  MembersRecord& members() noexcept { return members_; }

  // Writes the acting user's copy, sealed beforehand from the draft.
  Status<VaultError> write_copy(std::string sealed_copy);
  // Keeps every change and hands the draft, with the copy written if any, to the session's manifest.
  // Without a copy (an admin who removed themself has none), the next change opens the copy again.
  void commit();
  // write_copy, then commit.
  Status<VaultError> finish(std::string sealed_copy);
  // Keeps the file changes of a change that leaves the index as it is; the session's copy stays
  // the one on disk.
  void keep_files();

 private:
  const Vault& vault_;
  OpenManifest& manifest_;
  Actor actor_;
  std::optional<HeldVault> held_;  // declared first: released after a roll-back has run
  std::optional<FileChanges> files_;
  std::optional<ManifestDraft> draft_;
  std::string written_copy_;
  MembersRecord members_;
};

}  // namespace tavrenok::vault
