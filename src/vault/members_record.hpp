#pragma once

// The record of a shared-key vault's members: .vault/members.enc, sealed under the vault key and
// written by every addition and removal. Each manifest copy lists the users as its own user last
// wrote it; this record is what every admin shares, so that a user another admin added is listed
// and a removed user stays removed when a sync tool brings their copy back.
//
// It holds each name's last event, an addition (with the user's record) or a removal, with its
// time. A sync tool that saw it change on two machines leaves conflict copies beside it (names that
// start with "members" and end in ".enc", e.g. "members.sync-conflict-….enc"); every such file that
// opens as a record is read, and per name the later event holds, a removal winning a tie: a name
// removed in any copy stays removed unless it was added again later. The next addition or removal
// writes the merged record and takes the conflict copies away. A vault without the record (made by
// an older program) works without it until its first addition or removal.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/records.hpp"
#include "models/timestamp.hpp"
#include "vault/file_bounds.hpp"
#include "vault/file_changes.hpp"
#include "vault/file_system.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

struct MemberEvent {
  models::User user;  // for a removal only the name
  bool removed = false;
  models::Timestamp at{};
};

struct MembersRecord {
  bool exists = false;  // members.enc itself opened
  std::map<std::string, MemberEvent> names;
  std::vector<std::string> conflict_copies;  // names of the other files that opened as a record

  bool is_removed(std::string_view username) const;
  // The users of `users` less the removed ones, followed by the members it lacks.
  void apply_to(std::vector<models::User>& users) const;
  // Records the event; without a record yet, `users` (the acting admin's list) are its members first.
  void record(const std::vector<models::User>& users, MemberEvent event);
};

// The record and its conflict copies, merged; an empty record in the per-user form (no vault key).
// A copy larger than the record the program writes is not read (file_bounds.hpp); with `unopened`,
// one that did not open is remembered and not read again until it changes. Takes no lock: the
// caller holds it.
Result<MembersRecord, VaultError> read_members(const HeldVault& vault, std::string_view vault_key,
                                               UnopenedFiles* unopened = nullptr);

// Writes the record as members.enc and moves its conflict copies away, within the change.
Status<VaultError> write_members(FileChanges& changes, const MembersRecord& record,
                                 std::string_view vault_key);

}  // namespace tavrenok::vault
