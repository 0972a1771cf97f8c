#pragma once

// Which plug-in commands a page may call, and within which scopes the plug-ins work.
// The grant is compiled in as data and checked for every "plugin:" call before a plug-in
// sees it; the program's own commands never pass through it.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace tavrenok::shell {

// Where the calling page comes from: the application's own embedded pages, or anywhere else.
enum class ExecutionContext { Local, Remote };

struct GrantEntry {
  ExecutionContext context = ExecutionContext::Local;
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web-view labels; unused by this program
};

// Allow and deny records of one plug-in, e.g. {"path": "**"} or {"url": "https://*"}.
struct ScopeList {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct PermissionGrant {
  bool application = false;  // the program's own commands define no permissions
  std::vector<std::pair<std::string, std::vector<GrantEntry>>> allowed;  // in the grant's key order
  std::vector<std::pair<std::string, std::vector<GrantEntry>>> denied;
  std::map<std::string, ScopeList, std::less<>> global_scopes;  // by plug-in name
};

Result<PermissionGrant, std::string> parse_permission_grant(std::string_view json_text);

// The check the bridge runs for each plug-in call.
class PermissionAuthority {
 public:
  explicit PermissionAuthority(PermissionGrant grant);

  // True when `key` ("plugin:<name>|<command>") has an allowing entry for the window and
  // origin and no denying one.
  bool allows(std::string_view key, std::string_view window_label, ExecutionContext origin) const;

  // The plug-in's global scope; null when the grant gives it none.
  const ScopeList* global_scope(std::string_view plugin) const;

  const PermissionGrant& grant() const { return grant_; }

 private:
  PermissionGrant grant_;
};

// True when some allow record's `field` glob-matches `value` and no deny record's does
// ("*" and "**" match any run of characters, "/" included).
bool scope_allows(const ScopeList& scope, std::string_view field, std::string_view value);

}  // namespace tavrenok::shell
