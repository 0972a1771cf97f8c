/*
 * Reads, merges and writes the members record, a JSON list of per-user addition and removal events
 * sealed with the vault key. read_members decrypts the record and each conflict copy beside it in
 * the vault root. It merges their events into one event per username, chosen by `later`, and
 * keep_an_admin then takes back an admin removal when no admin is left. The merged record updates
 * a manifest's user list through apply_to and is checked against a copy's counter by
 * check_members. record adds an event numbered above every counter seen. write_members seals all
 * events back into the record and removes the merged conflict copies.
 */
#include "vault/members_record.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

// Both errors below end with this text.
constexpr std::string_view kRepairHint = " Nothing was written; an admin can repair it from their own copy.";

VaultError damaged_record() {
  return VaultError::io_failed(
      "the members record .vault/members.enc cannot be opened: it is damaged or is not a file the program "
      "wrote." +
      std::string(kRepairHint));
}

VaultError record_behind() {
  return VaultError::io_failed(
      "the members record .vault/members.enc is missing or older than your copy: it was deleted or put "
      "back from before, or a sync tool has not finished bringing it in." +
      std::string(kRepairHint));
}

// Counted events go by their counters, a removal winning a tie; an older program's events go by
// their times, below every counted one. Two additions with one counter (two admins offline from each
// other) go by time and then by id, so that every machine merges alike.
bool later(const MemberEvent& event, const MemberEvent& than) {
  // Example: counter 3 beats counter 2 whatever their times. With both at 5, a removal beats an
  // addition. Two additions at 5 are ordered by time, then by the larger id. Two uncounted events
  // (counter 0) are ordered by time first.
  if (event.counter != than.counter) return event.counter > than.counter;
  if (event.counter == 0 && event.at != than.at) return event.at > than.at;
  if (event.removed != than.removed) return event.removed;
  return std::tie(event.at, event.user.id) > std::tie(than.at, than.user.id);
}

// A missing field or a wrong JSON type throws, and the catch turns it into nothing, as does an
// unknown role word or a bad timestamp.
std::optional<models::User> user_from(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  models::User user;
  try {
    user.id = value.at("id").get<std::string>();
    user.username = value.at("username").get<std::string>();
    const auto role = models::role_from_json_word(value.at("role").get<std::string>());
    auto created = models::parse_rfc3339(value.at("created_at").get<std::string>());
    if (!role || !created) return std::nullopt;
    user.role = *role;
    user.created_at = *created;
    user.passphrase_fingerprint = value.at("passphrase_fingerprint").get<std::string>();
    user.assigned_projects = value.at("assigned_projects").get<std::vector<std::string>>();
    user.assigned_environments = value.at("assigned_environments").get<std::vector<std::string>>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return user;
}

// The events a record's text holds, or nothing when it is no record.
std::optional<std::vector<MemberEvent>> events_of(std::string_view text) {
  // One malformed event makes the whole text count as no record; it is not skipped on its own.
  auto parsed = models::parse_json(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("events") || !(*parsed)["events"].is_array()) {
    return std::nullopt;
  }
  std::vector<MemberEvent> events;
  for (const auto& item : (*parsed)["events"]) {
    if (!item.is_object() || !item.contains("removed") || !item["removed"].is_boolean() ||
        !item.contains("at") || !item["at"].is_string() || !item.contains("user")) {
      return std::nullopt;
    }
    MemberEvent event;
    event.removed = item["removed"].get<bool>();
    auto at = models::parse_rfc3339(item["at"].get<std::string>());
    if (!at) return std::nullopt;
    event.at = *at;
    // An event written without a counter keeps MemberEvent's default counter. A negative or
    // fractional counter rejects the text.
    if (item.contains("counter")) {
      if (!item["counter"].is_number_unsigned()) return std::nullopt;
      event.counter = item["counter"].get<std::uint64_t>();
    }
    if (event.removed) {
      // A removal stores only the name. Its optional `former` must be a full user of that same
      // name, because keep_an_admin may restore it.
      if (!item["user"].is_string()) return std::nullopt;
      event.user.username = item["user"].get<std::string>();
      if (item.contains("former")) {
        event.former = user_from(item["former"]);
        if (!event.former || event.former->username != event.user.username) return std::nullopt;
      }
    } else {
      auto user = user_from(item["user"]);
      if (!user) return std::nullopt;
      event.user = std::move(*user);
    }
    events.push_back(std::move(event));
  }
  return events;
}

// Events from the record and from its conflict copies go into one map; the file an event came from
// plays no part.
void merge(MembersRecord& record, std::vector<MemberEvent>& events) {
  for (auto& event : events) {
    auto found = record.names.find(event.user.username);
    if (found == record.names.end()) {
      // The name is copied first because the key would otherwise read event.user.username from an
      // event that is being moved in the same call.
      const std::string name = event.user.username;
      record.names.emplace(name, std::move(event));
    } else if (later(event, found->second)) {
      found->second = std::move(event);
    }
  }
}

// Each machine refuses to remove its last admin, but two admins offline from each other can remove
// each other: then the removal with the higher counter, between equal counters that of the name
// that sorts last, does not hold.
void keep_an_admin(MembersRecord& record) {
  // This returns at the first live admin. Otherwise it picks, among removals of former admins, the
  // highest counter; through `>=`, a tie goes to the name that sorts last. Example: alice and bob
  // are both removed at counter 7, so bob comes back. A removal without `former` cannot be taken
  // back.
  MemberEvent* undone = nullptr;
  for (auto& [name, event] : record.names) {
    if (!event.removed && event.user.role == models::Role::Admin) return;
    if (event.removed && event.former && event.former->role == models::Role::Admin &&
        (undone == nullptr || event.counter >= undone->counter)) {
      undone = &event;
    }
  }
  if (undone == nullptr) return;
  // The restored event keeps its counter and time and becomes an addition.
  undone->user = std::move(*undone->former);
  undone->former.reset();
  undone->removed = false;
}

}  // namespace

std::uint64_t MembersRecord::counter() const {
  std::uint64_t highest = 0;
  // 0 when no event is held.
  for (const auto& entry : names) highest = std::max(highest, entry.second.counter);
  return highest;
}

bool MembersRecord::is_removed(std::string_view username) const {
  const auto found = names.find(std::string(username));
  return found != names.end() && found->second.removed;
}

const models::User* MembersRecord::member(std::string_view username) const {
  const auto found = names.find(std::string(username));
  return found == names.end() || found->second.removed ? nullptr : &found->second.user;
}

// Users the record removes are dropped, and users it holds are replaced by its version. Members
// missing from the list are then appended in name order. Users the record never mentions stay
// untouched.
void MembersRecord::apply_to(std::vector<models::User>& users) const {
  std::erase_if(users, [this](const models::User& user) { return is_removed(user.username); });
  for (auto& user : users) {
    if (const models::User* recorded = member(user.username)) user = *recorded;
  }
  for (const auto& entry : names) {
    const MemberEvent& event = entry.second;
    if (event.removed) continue;
    const std::string& name = entry.first;
    const bool listed = std::any_of(users.begin(), users.end(),
                                    [&name](const models::User& user) { return user.username == name; });
    if (!listed) users.push_back(event.user);
  }
}

void MembersRecord::record(const std::vector<models::User>& users, MemberEvent event) {
  // With no record file and no events yet, the current users are first added as uncounted
  // additions stamped with their creation time, so that writing this first record keeps them.
  if (!exists && names.empty()) {
    for (const auto& user : users)
      names.emplace(user.username, MemberEvent{user, false, user.created_at, 0, {}});
  }
  // Example: the highest counter held is 4 and `seen` is 6, so the event gets 7; it replaces any
  // earlier event for that name.
  event.counter = std::max(counter(), seen) + 1;
  const std::string name = event.user.username;
  names.insert_or_assign(name, std::move(event));
}

Result<MembersRecord, VaultError> read_members(const HeldVault& vault, std::string_view vault_key,
                                               UnopenedFiles* unopened, DamagedRecord damaged) {
  MembersRecord record;
  // An empty vault key yields an empty record that does not exist, with no error.
  if (vault_key.empty()) return record;
  auto key = crypto::Key::from_base64(vault_key);
  // A key that does not decode is reported as InvalidPassphrase.
  if (!key) return Err{VaultError::invalid_passphrase()};
  auto entries = vault.list_folder("");
  if (!entries) return pass_up(entries);
  for (const auto& entry : *entries) {
    if (is_temporary_name(entry.name) || !is_members_file_name(entry.name)) {
      continue;
    }
    // Junk beside the record is passed over; the record itself is not, whatever is at its name.
    const bool is_record = entry.name == kMembersFile;
    // A failure in a conflict copy is only passed over. A failure in the record is an error under
    // Refuse; otherwise it marks the record damaged and the copies are still read.
    const auto fails_closed = [&]() -> Status<VaultError> {
      if (!is_record) return Unit{};
      if (damaged == DamagedRecord::Refuse) return Err{damaged_record()};
      record.damaged = true;
      return Unit{};
    };
    if (!entry.is_regular || entry.size > kMaxVaultFileSize) {
      if (auto status = fails_closed(); !status) return pass_up(status);
      continue;
    }
    // Only conflict copies go through pass_over and remember_tried with `unopened`; the record
    // itself is always read.
    if (!is_record && pass_over(entry, entry.name, WrittenKind::Members, unopened)) continue;
    std::optional<std::vector<MemberEvent>> events;
    auto sealed = read_text(vault, entry.name);
    if (sealed) {
      // A failed decrypt or parse leaves `events` empty, which is treated like a damaged file
      // below.
      if (auto opened = crypto::decrypt_with_key(*sealed, *key)) {
        base::WipeOnExit wipe_opened(*opened);
        events = events_of(*opened);
      }
    }
    if (!is_record) remember_tried(unopened, entry, entry.name, events.has_value());
    if (!events) {
      if (auto status = fails_closed(); !status) return pass_up(status);
      continue;
    }
    // The sealed text of a conflict copy is kept so that write_members can hand it over when
    // removing that copy.
    if (is_record) {
      record.exists = true;
    } else {
      record.conflict_copies.push_back({entry.name, std::move(*sealed)});
    }
    merge(record, *events);
  }
  // This runs only after every file has been merged, so the admin check sees the full result.
  keep_an_admin(record);
  return record;
}

Status<VaultError> check_members(const MembersRecord& record, std::uint64_t copy_counter) {
  // Example: the copy has counter 5 and the record's highest is 4, so the record is behind. A copy
  // counter of 0 always passes. A missing or unopened record fails once the copy has counted
  // anything.
  if (copy_counter > 0 && (!record.exists || record.counter() < copy_counter)) return Err{record_behind()};
  return Unit{};
}

Status<VaultError> write_members(FileChanges& changes, const MembersRecord& record,
                                 std::string_view vault_key) {
  auto key = crypto::Key::from_base64(vault_key);
  if (!key) return Err{VaultError::invalid_passphrase()};
  // Every name is written, removals included, together with its counter, so that a removal stays
  // in the record and still wins merges later on.
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& [name, event] : record.names) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    // A removal writes only the name; an addition writes the whole user.
    item["user"] = event.removed ? nlohmann::ordered_json(name) : models::to_ordered_json(event.user);
    item["removed"] = event.removed;
    item["at"] = models::format_rfc3339(event.at);
    item["counter"] = event.counter;
    if (event.former) item["former"] = models::to_ordered_json(*event.former);
    events.push_back(std::move(item));
  }
  nlohmann::ordered_json whole = nlohmann::ordered_json::object();
  whole["events"] = std::move(events);
  std::string text = models::dump_compact(whole);
  base::WipeOnExit wipe_text(text);
  auto sealed = crypto::encrypt_with_key(text, *key);
  if (!sealed) return Err{VaultError::crypto_failed(sealed.error().message())};
  // The size is refused before anything is written.
  if (auto refused = refuse_too_large(WrittenKind::Members, sealed->size())) return Err{std::move(*refused)};
  if (auto written = changes.write_file(std::string(kMembersFile), *sealed); !written) {
    return written;
  }
  // A copy replaced since it was read (a sync tool needs no lock) is kept beside, to be merged next.
  for (const auto& copy : record.conflict_copies) {
    changes.saw(copy.name, copy.sealed);
    // The first removal that fails ends the loop and returns its error.
    if (auto removed = changes.remove(copy.name); !removed) return removed;
  }
  return Unit{};
}

}  // namespace tavrenok::vault
