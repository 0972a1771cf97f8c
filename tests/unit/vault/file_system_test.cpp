#include "vault/file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"
#include "vault/file_changes.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing_support::TempFolder;
namespace fs = std::filesystem;

TEST(FileSystemTest, WriteCutShortIsAnIoErrorAndLeavesOldFileAndNoTemporary) {
  for (std::size_t cut : {0, 1, 5, 4095}) {
    TempFolder dir;
    FaultyFileSystem files;
    const std::string target = dir / "manifest_alice.enc";
    ASSERT_TRUE(files.write_file(target, "old content"));
    files.cut_writes_after("manifest_alice", cut);
    auto written = files.write_file(target, std::string(8192, 'n'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "IO error: " + target + ": No space left on device (os error 28)");
    EXPECT_EQ(testing::read_file(target), "old content") << cut;
    EXPECT_EQ(testing::list_tree(dir.str()), std::vector<std::string>{"manifest_alice.enc"}) << cut;
  }
}

TEST(FileSystemTest, WriteNeedsItsFolderAndCreatesNothing) {
  TempFolder dir;
  PosixFileSystem files;
  auto written = files.write_file(dir / "no/such/file.enc", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "IO error: " + dir / "no/such" + ": No such file or directory (os error 2)");
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

TEST(FileSystemTest, CreateDirectoriesReportsWhatItMade) {
  TempFolder dir;
  PosixFileSystem files;
  auto made = files.create_directories(dir / "a/b/c");
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, (std::vector<std::string>{dir / "a", dir / "a/b", dir / "a/b/c"}));
  auto again = files.create_directories(dir / "a/b/c");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());

  testing::write_file(dir / "file", "x");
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
  const std::string bad = dir.str() + std::string("/x\0y", 4);
  const std::string text = "IO error: path contains a NUL character";
  EXPECT_FALSE(files.exists(bad));
  EXPECT_EQ(files.create_directories(bad).error().message(), text);
  EXPECT_EQ(files.write_file(bad, "x").error().message(), text);
  EXPECT_EQ(files.read_file(bad).error().message(), text);
  EXPECT_EQ(files.lock_folder(bad, LockMode::Shared).error().message(), text);
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

TEST(FileChangesTest, RollBackPutsEverythingBack) {
  TempFolder dir;
  PosixFileSystem files;
  fs::create_directories(dir / "keep/gone");
  testing::write_file(dir / "keep/old.enc", "old");
  testing::write_file(dir / "keep/gone/file.enc", "inside");
  testing::write_file(dir / "keep/moved.enc", "moved");
  const auto before = testing::list_tree(dir.str());
  {
    FileChanges changes(files);
    ASSERT_TRUE(changes.create_directories(dir / "new/deeper"));
    ASSERT_TRUE(changes.write_file(dir / "new/deeper/file.enc", "new"));
    ASSERT_TRUE(changes.write_file(dir / "keep/old.enc", "replaced"));
    ASSERT_TRUE(changes.remove(dir / "keep/gone"));
    ASSERT_TRUE(changes.rename(dir / "keep/moved.enc", dir / "keep/renamed.enc"));
    EXPECT_FALSE(fs::exists(dir / "keep/gone"));
  }  // not committed
  EXPECT_EQ(testing::list_tree(dir.str()), before);
  EXPECT_EQ(testing::read_file(dir / "keep/old.enc"), "old");
  EXPECT_EQ(testing::read_file(dir / "keep/gone/file.enc"), "inside");
}

// The atomic writer can report a failure after its rename (the folder flush), with the new content
// already in place.
class FailsAfterRename : public PosixFileSystem {
 public:
  Status<VaultError> write_file(const std::string& path, std::string_view content) override {
    if (auto written = PosixFileSystem::write_file(path, content); !written) {
      return written;
    }
    return Err{VaultError::io_failed(EIO)};
  }
};

TEST(FileChangesTest, AWriteThatFailsAfterItsRenameIsPutBack) {
  TempFolder dir;
  FailsAfterRename files;
  testing::write_file(dir / "old.enc", "old");
  {
    FileChanges changes(files);
    ASSERT_FALSE(changes.write_file(dir / "old.enc", "new"));
    ASSERT_FALSE(changes.write_file(dir / "fresh.enc", "new"));
  }  // not committed
  EXPECT_EQ(testing::list_tree(dir.str()), (std::vector<std::string>{"old.enc"}));
  EXPECT_EQ(testing::read_file(dir / "old.enc"), "old");
}

TEST(FileChangesTest, CommitKeepsChangesAndDeletesWhatWasMovedAside) {
  TempFolder dir;
  PosixFileSystem files;
  fs::create_directories(dir / "gone");
  testing::write_file(dir / "gone/file.enc", "inside");
  {
    FileChanges changes(files);
    auto made = changes.create_directories(dir / "new");
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made);
    ASSERT_TRUE(changes.write_file(dir / "new/file.enc", "new"));
    ASSERT_TRUE(changes.remove(dir / "gone"));
    changes.commit();
  }
  EXPECT_EQ(testing::list_tree(dir.str()), (std::vector<std::string>{"new", "new/file.enc"}));
}

TEST(FileSystemTest, TemporaryNamesAreNamesNoVaultEntryCanHave) {
  const std::string temporary = sibling_temporary_path("/v/.vault/manifest_alice.enc", "tmp");
  EXPECT_TRUE(temporary.starts_with("/v/.vault/..tmp-"));
  EXPECT_TRUE(is_temporary_name(fs::path(temporary).filename().string()));
  EXPECT_FALSE(is_temporary_name("manifest_alice.enc"));
  EXPECT_FALSE(is_temporary_name(".env"));
  EXPECT_NE(sibling_temporary_path("/x/a", "tmp"), sibling_temporary_path("/x/a", "tmp"));
}

}  // namespace
}  // namespace tavrenok::vault
