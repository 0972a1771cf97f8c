#include "vault/change.hpp"

#include <algorithm>

#include "vault/left_overs.hpp"
#include "vault/look_ups.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

Status<VaultError> Change::begin(models::Action action) {
  auto lock = lock_for_change(vault_);
  if (!lock) {
    return pass_up(lock);
  }
  const HeldVault& held = held_.emplace(std::move(*lock));
  files_.emplace(held);
  const std::string copy = manifest_file(actor_.username);
  if (name_refusal(NameKind::User, actor_.username) || !held.exists(copy)) {
    // A user the session knows has been removed by another admin; anyone else is no user here.
    if (auto known = Vault::find_user_by_passphrase(manifest_, actor_); !known) {
      return pass_up(known);
    }
    return Err{VaultError::user_not_found(std::string(actor_.username))};
  }
  auto on_disk = read_text(held, copy);
  if (!on_disk) {
    return pass_up(on_disk);
  }
  if (*on_disk != manifest_.sealed_copy) {
    auto opened = open_manifest_copy(*on_disk, actor_.passphrase);
    if (!opened) {
      // The session's passphrase opened this user's copy before, so a copy that no longer opens
      // under it was changed outside the program; the passphrase is not to blame.
      if (Vault::find_user_by_passphrase(manifest_, actor_)) {
        return Err{
            VaultError::io_failed("the manifest copy of '" + std::string(actor_.username) +
                                  "' cannot be opened: it was changed or damaged outside the program")};
      }
      return pass_up(opened);
    }
    if (manifest_.look.done) {
      // The folder, not the copy, tells what exists: the session keeps the list of its last look.
      auto session_list = std::move(manifest_.projects);
      manifest_.replace_with(std::move(*opened), std::move(*on_disk));
      add_unlisted(session_list, manifest_.projects);
      manifest_.projects = std::move(session_list);
    } else {
      manifest_.replace_with(std::move(*opened), std::move(*on_disk));
    }
  }
  if (!manifest_.vault_key.empty()) {
    // Seen before it is read: a record that arrives from now on is kept beside when this change
    // writes it, and merged by the next read.
    files_->see(std::string(kMembersFile));
  }
  auto members = read_members(held, manifest_.vault_key, &manifest_.unopened);
  if (!members) {
    return pass_up(members);
  }
  if (auto checked = check_members(*members, manifest_.members_counter); !checked) {
    return checked;
  }
  if (members->is_removed(actor_.username)) {
    return Err{VaultError::user_not_found(std::string(actor_.username))};
  }
  members_ = std::move(*members);
  clear_left_overs(held, manifest_);
  draft_.emplace(manifest_);
  members_.apply_to(draft_->get().users);
  // Every copy this change writes keeps what the record held, so that a record deleted or put back
  // from before is noticed.
  draft_->get().members_counter = std::max(manifest_.members_counter, members_.counter());
  if (auto acting = require_permission(draft_->get(), actor_, action); !acting) {
    return pass_up(acting);
  }
  return Unit{};
}

Status<VaultError> Change::write_copy(std::string sealed_copy) {
  if (auto written = files_->write_file(manifest_file(actor_.username), sealed_copy); !written) {
    return written;
  }
  written_copy_ = std::move(sealed_copy);
  return Unit{};
}

void Change::commit() {
  files_->commit();
  draft_->commit_to(manifest_);
  manifest_.sealed_copy = std::move(written_copy_);
}

void Change::keep_files() { files_->commit(); }

Status<VaultError> Change::finish(std::string sealed_copy) {
  if (auto written = write_copy(std::move(sealed_copy)); !written) {
    return written;
  }
  commit();
  return Unit{};
}

}  // namespace tavrenok::vault
