/*
 * Parses a JSON permission grant and answers whether a plug-in command may run from a given window
 * and context. Each command key in the allowed and denied maps holds entries with a local or
 * remote context and window glob patterns, while global scopes keep their allow and deny records
 * as raw JSON. Both checks here, for commands and for scope records, pass only on some allow match
 * and no deny match.
 */
#include "shell/permission_grant.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace tavrenok::shell {

namespace {

using Json = nlohmann::ordered_json;

// No flags, so for example "main*" matches the labels "main" and "main-2" but not "settings".
bool glob_matches(const std::string& pattern, std::string_view value) {
  return fnmatch(pattern.c_str(), std::string(value).c_str(), 0) == 0;
}

Result<std::vector<GrantEntry>, std::string> parse_entries(const std::string& key, const Json& list) {
  // A key whose value is not an array, or is an empty one, fails the whole grant.
  if (!list.is_array() || list.empty()) return Err{"grant key " + key + " has no entries"};
  std::vector<GrantEntry> entries;
  for (const Json& item : list) {
    GrantEntry entry;
    const std::string context = item.value("context", std::string());
    if (context != "local" && context != "remote") return Err{"grant key " + key + " has an unknown context"};
    entry.context = context == "local" ? ExecutionContext::Local : ExecutionContext::Remote;
    entry.windows = item.value("windows", std::vector<std::string>{});
    entry.webviews = item.value("webviews", std::vector<std::string>{});
    // Each entry needs at least one window pattern, and an empty pattern is refused.
    if (entry.windows.empty() || std::any_of(entry.windows.begin(), entry.windows.end(),
                                             [](const std::string& w) { return w.empty(); })) {
      return Err{"grant key " + key + " has an empty window pattern"};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::vector<std::pair<std::string, std::vector<GrantEntry>>>, std::string> parse_commands(
    const Json& map) {
  std::vector<std::pair<std::string, std::vector<GrantEntry>>> commands;
  for (const auto& [key, list] : map.items()) {
    // A key must start with "plugin:" and hold a "|", as in "plugin:dialog|open"; the first bad
    // key fails the whole grant.
    if (!key.starts_with("plugin:") || key.find('|') == std::string::npos) {
      return Err{"grant key " + key + " is not a plug-in command key"};
    }
    auto entries = parse_entries(key, list);
    if (!entries) return pass_up(entries);
    commands.emplace_back(key, std::move(entries).value());
  }
  return commands;
}

bool any_entry_matches(const std::vector<std::pair<std::string, std::vector<GrantEntry>>>& commands,
                       std::string_view key, std::string_view window_label, ExecutionContext origin) {
  for (const auto& [name, entries] : commands) {
    if (name != key) continue;
    for (const GrantEntry& entry : entries) {
      if (entry.context != origin) continue;
      for (const std::string& pattern : entry.windows) {
        if (glob_matches(pattern, window_label)) return true;
      }
    }
  }
  return false;
}

bool any_record_matches(const std::vector<nlohmann::json>& records, std::string_view field,
                        std::string_view value) {
  const std::string name(field);
  return std::any_of(records.begin(), records.end(), [&](const nlohmann::json& record) {
    // A record lacking the field, or holding a non-string there, never matches; the field's string
    // is the glob and `value` is what it is matched against.
    const auto it = record.find(name);
    return it != record.end() && it->is_string() && glob_matches(it->get<std::string>(), value);
  });
}

}  // namespace

Result<PermissionGrant, std::string> parse_permission_grant(std::string_view json_text) {
  // With exceptions off, malformed text comes back discarded instead of throwing.
  const Json doc = Json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return Err{std::string("the permission grant is not a JSON object")};
  PermissionGrant grant;
  // Absent keys take defaults: application is false, and each map is an empty object, which grants
  // or denies nothing.
  grant.application = doc.value("application", false);
  const Json allowed_map = doc.value("allowed", Json::object());
  const Json denied_map = doc.value("denied", Json::object());
  auto allowed = parse_commands(allowed_map);
  if (!allowed) return pass_up(allowed);
  grant.allowed = std::move(allowed).value();
  auto denied = parse_commands(denied_map);
  if (!denied) return pass_up(denied);
  grant.denied = std::move(denied).value();
  const Json scopes = doc.value("global_scopes", Json::object());
  for (const auto& [plugin, scope] : scopes.items()) {
    ScopeList list;
    for (const Json& record : scope.value("allow", Json::array())) list.allow.emplace_back(record);
    for (const Json& record : scope.value("deny", Json::array())) list.deny.emplace_back(record);
    grant.global_scopes.emplace(plugin, std::move(list));
  }
  return grant;
}

PermissionAuthority::PermissionAuthority(PermissionGrant grant) : grant_(std::move(grant)) {}

bool PermissionAuthority::allows(std::string_view key, std::string_view window_label,
                                 ExecutionContext origin) const {
  // A command in both maps is refused, and so is one in neither.
  return any_entry_matches(grant_.allowed, key, window_label, origin) &&
         !any_entry_matches(grant_.denied, key, window_label, origin);
}

const ScopeList* PermissionAuthority::global_scope(std::string_view plugin) const {
  const auto it = grant_.global_scopes.find(plugin);
  // Null when the grant names no global scope for the plug-in.
  return it == grant_.global_scopes.end() ? nullptr : &it->second;
}

bool scope_allows(const ScopeList& scope, std::string_view field, std::string_view value) {
  return any_record_matches(scope.allow, field, value) && !any_record_matches(scope.deny, field, value);
}

}  // namespace tavrenok::shell
