/*
 * Tests of the POSIX file layer, both alone and under a held vault folder. They cover writes that
 * go through a sibling temporary file and leave the old content and no temporary behind when cut
 * short, writes that need their folder to exist already, folder creation that reports each folder
 * it made, refusal of any path holding a NUL, and the form of temporary names. Failures are
 * checked by their full message, which carries the path and the OS error text and number.
 */
#include "vault/file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing_support::TempFolder;
namespace fs = std::filesystem;

TEST(FileSystemTest, WriteCutShortIsAnIoErrorAndLeavesOldFileAndNoTemporary) {
  // Each cut of the 8192-byte write is tried in a fresh folder, from a cut before any byte to cuts
  // partway through.
  for (std::size_t cut : {0, 1, 5, 4095}) {
    TempFolder dir;
    FaultyFileSystem files;
    const std::string target = dir / "manifest_alice.enc";
    auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->write_file("manifest_alice.enc", "old content"));
    files.cut_writes_after("manifest_alice", cut);
    auto written = held->write_file("manifest_alice.enc", std::string(8192, 'n'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "IO error: " + target + ": No space left on device (os error 28)");
    EXPECT_EQ(testing::read_file(target), "old content") << cut;
    // Only the target is listed, so the temporary made beside it was removed after the failed
    // write.
    EXPECT_EQ(testing::list_tree(dir.str()), std::vector<std::string>{"manifest_alice.enc"}) << cut;
  }
}

TEST(FileSystemTest, WriteNeedsItsFolderAndCreatesNothing) {
  TempFolder dir;
  PosixFileSystem files;
  auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
  ASSERT_TRUE(held);
  auto written = held->write_file("no/such/file.enc", "x");
  ASSERT_FALSE(written);
  // The error names the missing parent folder "no/such", not the file, and the empty tree shows
  // nothing was created to make room for it.
  EXPECT_EQ(written.error().message(),
            "IO error: " + dir / "no/such" + ": No such file or directory (os error 2)");
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

TEST(FileSystemTest, CreateDirectoriesReportsWhatItMade) {
  TempFolder dir;
  PosixFileSystem files;
  auto made = files.create_directories(dir / "a/b/c");
  ASSERT_TRUE(made);
  // Each new folder is reported from the top down. A second call on the same path succeeds with an
  // empty list rather than failing.
  EXPECT_EQ(*made, (std::vector<std::string>{dir / "a", dir / "a/b", dir / "a/b/c"}));
  auto again = files.create_directories(dir / "a/b/c");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());

  testing::write_file(dir / "file", "x");
  // An existing file at the path fails with EEXIST; a path below a file fails with ENOTDIR. Both
  // messages name the whole requested path.
  auto onto_file = files.create_directories(dir / "file");
  ASSERT_FALSE(onto_file);
  EXPECT_EQ(onto_file.error().message(), "IO error: " + dir / "file" + ": File exists (os error 17)");
  auto below_file = files.create_directories(dir / "file/x/y");
  ASSERT_FALSE(below_file);
  EXPECT_EQ(below_file.error().message(),
            "IO error: " + dir / "file/x/y" + ": Not a directory (os error 20)");
}

TEST(FileSystemTest, NulInAPathIsRefusedEverywhere) {
  TempFolder dir;
  PosixFileSystem files;
  // Giving the length keeps the embedded NUL, where a plain literal would end the string at it.
  // Both a full path and a name inside the held folder are tried.
  const std::string bad = dir.str() + std::string("/x\0y", 4);
  const std::string bad_name("x\0y", 3);
  const std::string text = "IO error: path contains a NUL character";
  auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
  ASSERT_TRUE(held);
  // exists answers false for such a name instead of reporting an error.
  EXPECT_FALSE(held->exists(bad_name));
  EXPECT_EQ(files.create_directories(bad).error().message(), text);
  EXPECT_EQ(held->write_file(bad_name, "x").error().message(), text);
  EXPECT_EQ(held->read_file(bad_name).error().message(), text);
  EXPECT_EQ(files.lock_vault(bad, LockMode::Shared).error().message(), text);
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

TEST(FileSystemTest, TemporaryNamesAreNamesNoVaultEntryCanHave) {
  // The temporary sits in its target's folder under a "..tmp-" prefix that is_temporary_name
  // recognizes, while real entry names and dot files such as ".env" are not taken for temporaries.
  // Two calls for the same path give different names.
  const std::string temporary = sibling_temporary_path("/v/.vault/manifest_alice.enc", "tmp");
  EXPECT_TRUE(temporary.starts_with("/v/.vault/..tmp-"));
  EXPECT_TRUE(is_temporary_name(fs::path(temporary).filename().string()));
  EXPECT_FALSE(is_temporary_name("manifest_alice.enc"));
  EXPECT_FALSE(is_temporary_name(".env"));
  EXPECT_NE(sibling_temporary_path("/x/a", "tmp"), sibling_temporary_path("/x/a", "tmp"));
}

}  // namespace
}  // namespace tavrenok::vault
