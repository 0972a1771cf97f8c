#include "vault/members_record.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

bool later(const MemberEvent& event, const MemberEvent& than) {
  return event.at > than.at || (event.at == than.at && event.removed && !than.removed);
}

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
    if (event.removed) {
      if (!item["user"].is_string()) return std::nullopt;
      event.user.username = item["user"].get<std::string>();
    } else {
      auto user = user_from(item["user"]);
      if (!user) return std::nullopt;
      event.user = std::move(*user);
    }
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace

bool MembersRecord::is_removed(std::string_view username) const {
  const auto found = names.find(std::string(username));
  return found != names.end() && found->second.removed;
}

void MembersRecord::apply_to(std::vector<models::User>& users) const {
  std::erase_if(users, [this](const models::User& user) { return is_removed(user.username); });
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
  if (!exists && names.empty()) {
    for (const auto& user : users) names.emplace(user.username, MemberEvent{user, false, user.created_at});
  }
  const std::string name = event.user.username;
  names.insert_or_assign(name, std::move(event));
}

Result<MembersRecord, VaultError> read_members(const HeldVault& vault, std::string_view vault_key,
                                               UnopenedFiles* unopened) {
  MembersRecord record;
  if (vault_key.empty()) return record;
  auto key = crypto::Key::from_base64(vault_key);
  if (!key) return Err{VaultError::invalid_passphrase()};
  auto entries = vault.list_folder("");
  if (!entries) return pass_up(entries);
  for (const auto& entry : *entries) {
    if (!entry.is_regular || is_temporary_name(entry.name) || !is_members_file_name(entry.name) ||
        entry.size > kMaxVaultFileSize) {
      continue;
    }
    const bool copy = entry.name != kMembersFile;
    if (copy && pass_over(entry, entry.name, WrittenKind::Members, unopened)) continue;
    std::optional<std::vector<MemberEvent>> events;
    if (auto sealed = read_text(vault, entry.name)) {
      if (auto opened = crypto::decrypt_with_key(*sealed, *key)) events = events_of(*opened);
    }
    if (copy) remember_tried(unopened, entry, entry.name, events.has_value());
    if (!events) continue;
    if (entry.name == kMembersFile) {
      record.exists = true;
    } else {
      record.conflict_copies.push_back(entry.name);
    }
    for (auto& event : *events) {
      auto found = record.names.find(event.user.username);
      if (found == record.names.end()) {
        const std::string name = event.user.username;
        record.names.emplace(name, std::move(event));
      } else if (later(event, found->second)) {
        found->second = std::move(event);
      }
    }
  }
  return record;
}

Status<VaultError> write_members(FileChanges& changes, const MembersRecord& record,
                                 std::string_view vault_key) {
  auto key = crypto::Key::from_base64(vault_key);
  if (!key) return Err{VaultError::invalid_passphrase()};
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& [name, event] : record.names) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["user"] = event.removed ? nlohmann::ordered_json(name) : models::to_ordered_json(event.user);
    item["removed"] = event.removed;
    item["at"] = models::format_rfc3339(event.at);
    events.push_back(std::move(item));
  }
  nlohmann::ordered_json whole = nlohmann::ordered_json::object();
  whole["events"] = std::move(events);
  std::string text = models::dump_compact(whole);
  base::WipeOnExit wipe_text(text);
  auto sealed = crypto::encrypt_with_key(text, *key);
  if (!sealed) return Err{VaultError::crypto_failed(sealed.error().message())};
  if (auto refused = refuse_too_large(WrittenKind::Members, sealed->size())) return Err{std::move(*refused)};
  if (auto written = changes.write_file(std::string(kMembersFile), *sealed); !written) {
    return written;
  }
  for (const auto& copy : record.conflict_copies) {
    if (auto removed = changes.remove(copy); !removed) return removed;
  }
  return Unit{};
}

}  // namespace tavrenok::vault
