/*
 * Tests parsing of the permission grant, the PermissionAuthority built from it and the scope
 * checks. compiled_grant parses the JSON compiled into the program. Each authority test asks
 * whether a command key may run from a window label in a local or remote page. The scope tests
 * query the fs and opener global scope lists that the authority exposes.
 */
#include "shell/permission_grant.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "main/compiled_tables.hpp"

namespace tavrenok::shell {
namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
// that returns a value.
PermissionGrant compiled_grant() {
  auto grant = parse_permission_grant(compiled::configuration().permission_grant_json);
  EXPECT_TRUE(grant.ok()) << (grant.ok() ? "" : grant.error());
  return std::move(grant).value();
}

TEST(PermissionGrant, TheCompiledGrantHasItsKeysAndEntries) {
  const PermissionGrant grant = compiled_grant();
  EXPECT_FALSE(grant.application);
  // The compiled grant allows 105 command keys and denies none.
  EXPECT_EQ(grant.allowed.size(), 105u);
  EXPECT_TRUE(grant.denied.empty());

  auto entries_of = [&](const std::string& key) {
    const auto it = std::find_if(grant.allowed.begin(), grant.allowed.end(),
                                 [&](const auto& row) { return row.first == key; });
    // A key missing from the grant yields 0, so the confirm check below means that key is absent.
    return it == grant.allowed.end() ? std::size_t{0} : it->second.size();
  };
  EXPECT_EQ(entries_of("plugin:dialog|message"), 4u);
  for (const char* key : {"plugin:dialog|open", "plugin:dialog|save", "plugin:fs|exists", "plugin:fs|mkdir",
                          "plugin:fs|read_dir", "plugin:fs|read_text_file", "plugin:opener|open_url"}) {
    EXPECT_EQ(entries_of(key), 2u) << key;
  }
  EXPECT_EQ(entries_of("plugin:fs|write_text_file"), 1u);
  EXPECT_EQ(entries_of("plugin:dialog|confirm"), 0u);

  std::size_t per_group[12] = {};
  const char* groups[12] = {"app",    "dialog", "event",     "fs",   "image",   "menu",
                            "opener", "path",   "resources", "tray", "webview", "window"};
  for (const auto& [key, entries] : grant.allowed) {
    // "plugin:" is 7 characters, so for "plugin:fs|mkdir" find('|') is 9 and substr(7, 2) gives
    // "fs".
    const std::string group = key.substr(7, key.find('|') - 7);
    const auto at = std::find(std::begin(groups), std::end(groups), group);
    // Every key must belong to one of the twelve listed groups; any other group stops the test.
    ASSERT_NE(at, std::end(groups)) << key;
    ++per_group[at - std::begin(groups)];
  }
  // The group counts add up to 105, the number of allowed keys checked above.
  const std::size_t expected[12] = {7, 3, 4, 12, 5, 22, 2, 8, 1, 11, 4, 26};
  EXPECT_TRUE(std::equal(std::begin(per_group), std::end(per_group), std::begin(expected)));
}

TEST(PermissionAuthority, ChecksTheKeyTheWindowAndTheOrigin) {
  const PermissionAuthority authority(compiled_grant());
  const struct {
    const char* key;
    const char* window;
    ExecutionContext origin;
    bool allowed;
  } cases[] = {
      {"plugin:dialog|open", "main", ExecutionContext::Local, true},
      {"plugin:dialog|save", "main", ExecutionContext::Local, true},
      {"plugin:dialog|message", "main", ExecutionContext::Local, true},
      {"plugin:fs|read_text_file", "main", ExecutionContext::Local, true},
      {"plugin:fs|write_text_file", "main", ExecutionContext::Local, true},
      {"plugin:opener|open_url", "main", ExecutionContext::Local, true},
      {"plugin:dialog|confirm", "main", ExecutionContext::Local, false},
      {"plugin:opener|open_path", "main", ExecutionContext::Local, false},
      {"plugin:fs|rename", "main", ExecutionContext::Local, false},
      {"plugin:fs|write_file", "main", ExecutionContext::Local, false},
      {"plugin:dialog|open", "other", ExecutionContext::Local, false},
      {"plugin:dialog|open", "main2", ExecutionContext::Local, false},
      {"plugin:dialog|open", "main", ExecutionContext::Remote, false},
      {"plugin:Dialog|open", "main", ExecutionContext::Local, false},
      {"check_vault", "main", ExecutionContext::Local, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(authority.allows(c.key, c.window, c.origin), c.allowed) << c.key << " from " << c.window;
  }
}

TEST(PermissionAuthority, ADenyingEntryWinsAndWindowPatternsAreGlobs) {
  auto grant = parse_permission_grant(R"({
    "allowed": {"plugin:x|a": [{"context": "local", "windows": ["ma*"]}],
                "plugin:x|b": [{"context": "local", "windows": ["*"]}]},
    "denied": {"plugin:x|b": [{"context": "local", "windows": ["main"]}]}
  })");
  ASSERT_TRUE(grant.ok()) << grant.error();
  const PermissionAuthority authority(std::move(grant).value());
  // "ma*" matches main but not other. b is allowed for every window, yet the denied entry for main
  // overrides that.
  EXPECT_TRUE(authority.allows("plugin:x|a", "main", ExecutionContext::Local));
  EXPECT_FALSE(authority.allows("plugin:x|a", "other", ExecutionContext::Local));
  EXPECT_FALSE(authority.allows("plugin:x|b", "main", ExecutionContext::Local));
  EXPECT_TRUE(authority.allows("plugin:x|b", "other", ExecutionContext::Local));
}

TEST(PermissionGrant, MalformedGrantsAreRefusedWithTheReason) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"[1]", "the permission grant is not a JSON object"},
      {"{", "the permission grant is not a JSON object"},
      {R"({"allowed": {"dialog|open": [{"context": "local", "windows": ["main"]}]}})",
       "grant key dialog|open is not a plug-in command key"},
      {R"({"allowed": {"plugin:dialog|open": []}})", "grant key plugin:dialog|open has no entries"},
      {R"({"allowed": {"plugin:dialog|open": [{"context": "local", "windows": [""]}]}})",
       "grant key plugin:dialog|open has an empty window pattern"},
      {R"({"allowed": {"plugin:dialog|open": [{"context": "nearby", "windows": ["main"]}]}})",
       "grant key plugin:dialog|open has an unknown context"},
  };
  for (const auto& c : cases) {
    const auto grant = parse_permission_grant(c.json);
    ASSERT_FALSE(grant.ok()) << c.json;
    EXPECT_EQ(grant.error(), c.error);
  }
}

TEST(Scopes, TheCompiledScopesAdmitEveryPathAndTheFourKindsOfAddress) {
  const PermissionAuthority authority(compiled_grant());
  const ScopeList* fs = authority.global_scope("fs");
  const ScopeList* opener = authority.global_scope("opener");
  ASSERT_NE(fs, nullptr);
  ASSERT_NE(opener, nullptr);
  // dialog has no global scope, so the lookup returns nullptr.
  EXPECT_EQ(authority.global_scope("dialog"), nullptr);

  for (const char* path : {"/", "/home/ada/.hidden/x.json", "/tmp/a b/\xc3\xbc.json", "relative/path"}) {
    // The fs scope admits any path, including the root, hidden folders, spaces, UTF-8 names and
    // relative paths.
    EXPECT_TRUE(scope_allows(*fs, "path", path)) << path;
  }
  const struct {
    const char* url;
    bool allowed;
  } urls[] = {
      {"https://example.com/a?b#c", true}, {"http://localhost:8080/", true},
      {"mailto:ada@example.com", true},    {"tel:+441234", true},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
      {"ftp://example.com/", false},       {"", false},
  };
  for (const auto& u : urls) EXPECT_EQ(scope_allows(*opener, "url", u.url), u.allowed) << u.url;
  EXPECT_FALSE(scope_allows(*opener, "path", "https://example.com"))
      << "records of another field never match";
}

TEST(Scopes, ADenyRecordWins) {
  // The first list holds allow records and the second deny records.
  const ScopeList scope{{nlohmann::json{{"path", "**"}}}, {nlohmann::json{{"path", "/secret/*"}}}};
  EXPECT_TRUE(scope_allows(scope, "path", "/open/file"));
  EXPECT_FALSE(scope_allows(scope, "path", "/secret/file"));
  EXPECT_FALSE(scope_allows(scope, "path", "/secret/deeper/file"));
}

}  // namespace
}  // namespace tavrenok::shell
