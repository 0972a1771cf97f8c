/*
 * Tests write_file_atomically, sibling_temporary_path and parent_folder, each fixture test working
 * in a fresh TempFolder on a target named "file". A false result means success and a failure
 * carries an errno value. content() reads the target back and entries() counts the folder's
 * entries, so a count of 1 shows that no temporary was left beside the target.
 */
#include "base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.hpp"

namespace tavrenok::base {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
 protected:
  // target_ is built from folder_, which works only because folder_ is declared first and so is
  // initialised first.
  AtomicFileTest() : target_(folder_ / "file") {}

  std::string content() const {
    std::ifstream in(target_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.path()), {}));
  }

  testing_support::TempFolder folder_;
  std::string target_;
};

TEST_F(AtomicFileTest, WritesThePiecesInOrderWithTheModeAsked) {
  // The empty middle piece checks that an empty piece adds nothing between its neighbours.
  const std::string_view pieces[] = {"old ", "", "and new"};
  AtomicWriteOptions options;
  options.mode = 0640;
  ASSERT_FALSE(write_file_atomically(target_, pieces, options));
  EXPECT_EQ(content(), "old and new");
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits, leaving only permission and special bits to
  // compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ANewFileHasTheModeLessTheUmaskAndAWriteReplacesItWhole) {
  // umask can only be read by setting it, so it is set to 0 and the old mask is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string_view first[] = {"first version, longer"};
  ASSERT_FALSE(write_file_atomically(target_, first));
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  // With a umask of 022, for example, 0666 & ~022 gives 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  const std::string_view second[] = {"second"};
  ASSERT_FALSE(write_file_atomically(target_, second));
  EXPECT_EQ(content(), "second");
  // "second" is shorter than the first text, so any tail left from the earlier file would show
  // here.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, APlantedLinkIsReplacedNotWrittenThrough) {
  const std::string elsewhere = folder_ / "elsewhere";
  std::ofstream(elsewhere) << "keep me";
  // The target already exists as a link to elsewhere before the write.
  ASSERT_EQ(::symlink(elsewhere.c_str(), target_.c_str()), 0);
  const std::string_view pieces[] = {"sealed"};
  ASSERT_FALSE(write_file_atomically(target_, pieces));
  EXPECT_FALSE(fs::is_symlink(target_));
  EXPECT_EQ(content(), "sealed");
  std::ifstream in(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// A write that fails part-way, or makes no progress at all, leaves the old file and no temporary.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFile) {
  const std::string_view old_content[] = {"old"};
  ASSERT_FALSE(write_file_atomically(target_, old_content));
  struct Case {
    const char* label;
    ssize_t result;  // what the cut write returns once 4 bytes are written
    int error_number;
    int expected;
  };
  // A failing write's errno is passed through, while a write that makes no progress and sets no
  // errno is reported as EIO.
  const Case cases[] = {{"fails", -1, ENOSPC, ENOSPC}, {"writes nothing", 0, 0, EIO}};
  for (const Case& c : cases) {
    std::size_t written = 0;
    AtomicWriteOptions options;
    options.write_some = [&](int fd, const char* data, std::size_t size) -> ssize_t {
      // The first calls write at most 4 bytes of the 11 in "new content"; every call after that
      // returns the case's result.
      if (written >= 4) {
        errno = c.error_number;
        return c.result;
      }
      const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 4 - written));
      written += static_cast<std::size_t>(n);
      return n;
    };
    const std::string_view pieces[] = {"new content"};
    EXPECT_EQ(write_file_atomically(target_, pieces, options).value(), c.expected) << c.label;
    EXPECT_EQ(content(), "old") << c.label;
    EXPECT_EQ(entries(), 1u) << c.label;
  }
}

TEST_F(AtomicFileTest, KeepExistingNeverReplacesAFile) {
  const std::string_view first[] = {"first"};
  const std::string_view second[] = {"second"};
  AtomicWriteOptions options;
  options.keep_existing = true;
  ASSERT_FALSE(write_file_atomically(target_, first, options));
  // The second write is refused with EEXIST because the target exists.
  EXPECT_EQ(write_file_atomically(target_, second, options).value(), EEXIST);
  EXPECT_EQ(content(), "first");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AMissingFolderIsAnError) {
  const std::string_view pieces[] = {"x"};
  // The subfolder "none" does not exist, so nothing is created and the folder stays empty.
  EXPECT_EQ(write_file_atomically(folder_ / "none/file", pieces).value(), ENOENT);
  EXPECT_EQ(entries(), 0u);
}

TEST(SiblingTemporaryPath, IsInTheSameFolderAndStartsWithTwoDots) {
  const std::string path = sibling_temporary_path("/v/.vault/manifest_alice.enc", "tmp");
  EXPECT_TRUE(path.starts_with("/v/.vault/..tmp-")) << path;
  // The part after "..tmp-" is exactly 16 characters long.
  EXPECT_EQ(path.size(), std::string("/v/.vault/..tmp-").size() + 16);
  EXPECT_TRUE(sibling_temporary_path("bare", "removed").starts_with("..removed-"));
}

TEST(ParentFolder, OfNamesInFoldersTheRootAndNone) {
  EXPECT_EQ(parent_folder("/a/b/c"), "/a/b");
  EXPECT_EQ(parent_folder("/c"), "/");
  // A name with no slash gives ".", and a name directly under the root gives "/".
  EXPECT_EQ(parent_folder("c"), ".");
}

}  // namespace
}  // namespace tavrenok::base
