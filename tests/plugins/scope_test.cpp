/*
 * Checks the glob matcher against whole texts in its two modes. It also checks the rule that a
 * scope admits a text only when an allow pattern matches and no deny pattern does.
 */
#include "shell/plugins/scope.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell::plugins {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  GlobMode mode;
  bool matches;
};

class GlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, MatchesWholeText) {
  const GlobCase& c = GetParam();
  EXPECT_EQ(glob_match(c.pattern, c.text, c.mode), c.matches) << c.pattern << " vs " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobMatch,
                         testing::Values(
                             // The opener's four address patterns.
                             GlobCase{"https://*", "https://example.org/a/b?c=d#e", GlobMode::Text, true},
                             GlobCase{"https://*", "https://", GlobMode::Text, true},
                             GlobCase{"http://*", "https://x", GlobMode::Text, false},
                             GlobCase{"https://*", "file:///etc/passwd", GlobMode::Text, false},
                             GlobCase{"https://*", " https://x", GlobMode::Text, false},
                             GlobCase{"https://*", "HTTPS://x", GlobMode::Text, false},
                             GlobCase{"mailto:*", "mailto:someone@example.org", GlobMode::Text, true},
                             GlobCase{"tel:*", "tel:+441234", GlobMode::Text, true},
                             GlobCase{"tel:*", "javascript:alert(1)//tel:", GlobMode::Text, false},
                             // The file-system scope "**" and narrower path patterns.
                             GlobCase{"**", "/", GlobMode::Path, true},
                             GlobCase{"**", "/home/a b/é.json", GlobMode::Path, true},
                             GlobCase{"/home/*", "/home/user", GlobMode::Path, true},
                             GlobCase{"/home/*", "/home/user/file", GlobMode::Path, false},
                             GlobCase{"/home/**", "/home/user/file", GlobMode::Path, true},
                             GlobCase{"/home/**/*.json", "/home/u/v/w.json", GlobMode::Path, true},
                             GlobCase{"/home/**/*.json", "/home/u/v/w.txt", GlobMode::Path, false},
                             GlobCase{"/tmp/?", "/tmp/a", GlobMode::Path, true},
                             GlobCase{"/tmp?a", "/tmp/a", GlobMode::Path, false},
                             GlobCase{"/tmp?a", "/tmp/a", GlobMode::Text, true},
                             GlobCase{"", "", GlobMode::Path, true},
                             GlobCase{"", "/", GlobMode::Path, false}));

TEST(ScopeAdmits, NeedsAnAllowAndNoDeny) {
  // Deny wins over allow: the secret folder lies inside the allowed one but is still refused.
  const Scope scope{.allow = {"/data/**"}, .deny = {"/data/secret/**"}};
  EXPECT_TRUE(scope_admits(scope, "/data/a.json", GlobMode::Path));
  EXPECT_FALSE(scope_admits(scope, "/data/secret/key", GlobMode::Path));
  EXPECT_FALSE(scope_admits(scope, "/etc/passwd", GlobMode::Path));
  // An empty scope has no allow pattern, so it admits nothing.
  EXPECT_FALSE(scope_admits(Scope{}, "/data/a.json", GlobMode::Path));
}

}  // namespace
}  // namespace tavrenok::shell::plugins
