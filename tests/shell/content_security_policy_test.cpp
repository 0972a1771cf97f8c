/*
 * Tests page_policy_header, which builds a page's Content-Security-Policy from a base policy. It
 * appends to the script-src directive only, adding first the global script hashes and then the
 * page's own, each in the order given.
 */
#include "shell/content_security_policy.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell {
namespace {

constexpr const char* kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; font-src 'self' "
    "https://fonts.gstatic.com; script-src 'self'";

TEST(PolicyHeader, AppendsTheGlobalThenThePageHashesToScriptSrcOnly) {
  const struct {
    std::vector<std::string_view> global;
    std::vector<std::string_view> page;
    const char* script_src;
  } cases[] = {
      {{}, {}, "script-src 'self'"},
      {{"'sha256-a'", "'sha256-b'", "'sha256-c'", "'sha256-d'"},
       {},
       "script-src 'self' 'sha256-a' 'sha256-b' 'sha256-c' 'sha256-d'"},
      {{"'sha256-a'"}, {"'sha256-p'"}, "script-src 'self' 'sha256-a' 'sha256-p'"},
  };
  // In the third case script-src becomes 'self', then the global 'sha256-a', then the page's
  // 'sha256-p'.
  for (const auto& c : cases) {
    EXPECT_EQ(
        page_policy_header(kPolicy, c.global, c.page),
        std::string("default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
                    "font-src 'self' https://fonts.gstatic.com; ") +
            c.script_src);
  }
}

// Empty directives and spaces around them are dropped and the rest rejoined with "; ". A policy
// with no directive named exactly script-src, including one with only script-src-elem, comes back
// unchanged even when hashes are given.
TEST(PolicyHeader, NormalisesSeparatorsAndLeavesAPolicyWithoutScriptSrcAlone) {
  EXPECT_EQ(page_policy_header(" script-src 'self' ;;default-src 'none'; ", {"'sha256-a'"}, {}),
            "script-src 'self' 'sha256-a'; default-src 'none'");
  EXPECT_EQ(page_policy_header("default-src 'self'", {"'sha256-a'"}, {}), "default-src 'self'");
  EXPECT_EQ(page_policy_header("script-src-elem 'self'", {"'sha256-a'"}, {}), "script-src-elem 'self'");
}

}  // namespace
}  // namespace tavrenok::shell
