/*
 * Checks that resolve_fs_path turns an absolute path or a file URL into a normalized absolute
 * path. It also checks that resolve_scoped_path refuses anything the scope's allow and deny lists
 * do not admit, and refuses every path when there is no scope at all.
 */
#include "shell/plugins/fs_path.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell::plugins {
namespace {

struct PathCase {
  const char* input;
  const char* resolved;  // nullptr: refused with `error`
  const char* error;
};

class ResolveFsPath : public testing::TestWithParam<PathCase> {};

TEST_P(ResolveFsPath, ResolvesOrRefuses) {
  const PathCase& c = GetParam();
  const auto result = resolve_fs_path(c.input);
  if (c.resolved != nullptr) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->string(), c.resolved);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
}

// "." segments, ".." segments and doubled slashes are folded away. A file URL has its percent
// escapes decoded and may name only no host or localhost. Relative paths and the empty string are
// refused, and the input is echoed in the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveFsPath,
    testing::Values(PathCase{"/home/a b/Ünïcödé.json", "/home/a b/Ünïcödé.json", nullptr},
                    PathCase{"/home/./a/../b//c.json", "/home/b/c.json", nullptr},
                    PathCase{"file:///home/a%20b/%C3%A9t%C3%A9.json", "/home/a b/été.json", nullptr},
                    PathCase{"file://localhost/tmp/x", "/tmp/x", nullptr},
                    PathCase{"file://other-host/tmp/x", nullptr, "Invalid file URL: file://other-host/tmp/x"},
                    PathCase{"file:relative", nullptr, "Invalid file URL: file:relative"},
                    PathCase{"notes/a.json", nullptr, "Path must be absolute: notes/a.json"},
                    PathCase{"", nullptr, "Path must be absolute: "}));

TEST(ResolveScopedPath, RefusesWhatTheScopeDoesNotAdmit) {
  // Each scope entry is a JSON object whose "path" member holds the pattern.
  const ScopeList scope{.allow = {{{"path", "/data/**"}}}, .deny = {{{"path", "/data/secret/**"}}}};
  EXPECT_EQ(resolve_scoped_path("/data/x/../y", &scope)->string(), "/data/y");
  // ".." is resolved before the scope test, so it cannot climb out of an allowed folder.
  EXPECT_EQ(resolve_scoped_path("/data/../etc/passwd", &scope).error(), "Path not allowed: /etc/passwd");
  EXPECT_EQ(resolve_scoped_path("/data/secret/key", &scope).error(), "Path not allowed: /data/secret/key");
  EXPECT_EQ(resolve_scoped_path("data", &scope).error(), "Path must be absolute: data");
  // A null scope admits nothing, not even a path that looks allowed.
  EXPECT_EQ(resolve_scoped_path("/data/a", nullptr).error(), "Path not allowed: /data/a");
}

TEST(ResolveScopedPath, TheGrantsEveryPathScopeAdmitsAnyAbsolutePath) {
  // With the single pattern "**" and no deny, the root, ordinary paths and a file URL are all
  // admitted.
  const ScopeList every{.allow = {{{"path", "**"}}}, .deny = {}};
  for (const char* path : {"/", "/etc/hosts", "/home/a b/Ünï cödé.json", "file:///tmp/a%20b"}) {
    EXPECT_TRUE(resolve_scoped_path(path, &every).ok()) << path;
  }
}

}  // namespace
}  // namespace tavrenok::shell::plugins
