#pragma once

// The record of a shared-key vault's members: .vault/members.enc, sealed under the vault key and
// written by every addition and removal. Each manifest copy lists the users as its own user last
// wrote it; this record is what every admin shares, and what it holds of a member (role, passphrase
// fingerprint) is theirs over whatever a copy lists.
//
// It holds each name's last event, an addition (with the user's record) or a removal. Events are
// ordered by a counter that each writer takes above every event it has seen, never by a machine's
// clock; the time an event keeps is for display. Events of an older program carry no counter: they
// are ordered by their times among themselves and below every counted event. A sync tool that saw
// the record change on two machines leaves conflict copies beside it (names that start with
// "members" and end in ".enc", e.g. "members.sync-conflict-….enc"); every such copy that opens is
// merged in, per name the later event holding, a removal winning a tie. A copy beside it that does
// not open is passed over: anyone can put a file there. When the last admins removed each other on
// two machines, the removal with the higher counter (between equal counters, of the name that sorts
// last) does not hold, so that a merge never leaves the vault without an admin. The next addition or
// removal writes the merged record and takes the opened conflict copies away.
//
// The record itself fails closed: when members.enc is there and does not open, or is missing or
// below the counter that the reader's own copy keeps (it was deleted or put back from before),
// nothing opens and nothing is written, until an admin repairs it from their copy
// (Vault::repair_members). A vault made by an older program without the record works without it
// until its first addition or removal.

#include <cstdint>
#include <map>
#include <optional>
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
  models::Timestamp at{};              // for display only
  std::uint64_t counter = 0;           // 0: written by an older program
  std::optional<models::User> former;  // a removal's user as they were, when known
};

struct MembersRecord {
  bool exists = false;   // members.enc itself opened
  bool damaged = false;  // members.enc is there and did not open (read with DamagedRecord::PassOver)
  std::map<std::string, MemberEvent> names;
  // The other files that opened as a record, with the bytes that were merged: write_members takes a
  // copy away only while it still holds them.
  struct MergedCopy {
    std::string name;
    std::string sealed;
  };
  std::vector<MergedCopy> conflict_copies;
  std::uint64_t seen = 0;  // a counter the writer saw elsewhere (its copy's), for record() to exceed

  // The highest counter of its events.
  std::uint64_t counter() const;
  bool is_removed(std::string_view username) const;
  // The member's record when the record holds them as added.
  const models::User* member(std::string_view username) const;
  // The users of `users` less the removed ones, each the record holds replaced by its record,
  // followed by the members it lacks.
  void apply_to(std::vector<models::User>& users) const;
  // Records the event above every event seen and `seen`; without a record yet, `users` (the acting admin's
  // list) are its members first.
  void record(const std::vector<models::User>& users, MemberEvent event);
};

// What becomes of a members.enc that is there and does not open.
enum class DamagedRecord { Refuse, PassOver /* a repair's reading */ };

// The record and its conflict copies, merged; an empty record in the per-user form (no vault key).
// Fails when members.enc is there and does not open, unless `damaged` passes it over. A copy beside
// it larger than the record the program writes is not read (file_bounds.hpp); with `unopened`, one
// that did not open is remembered and not read again until it changes. Takes no lock: the caller
// holds it.
Result<MembersRecord, VaultError> read_members(const HeldVault& vault, std::string_view vault_key,
                                               UnopenedFiles* unopened = nullptr,
                                               DamagedRecord damaged = DamagedRecord::Refuse);

// Refuses a record that lacks what a copy that keeps `copy_counter` has seen: deleted, or put back
// from before.
Status<VaultError> check_members(const MembersRecord& record, std::uint64_t copy_counter);

// Writes the record as members.enc and moves its conflict copies away, within the change.
Status<VaultError> write_members(FileChanges& changes, const MembersRecord& record,
                                 std::string_view vault_key);

}  // namespace tavrenok::vault
