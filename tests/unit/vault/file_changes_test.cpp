// The changes of one operation, kept or put back as a whole, over a held folder.

#include "vault/file_changes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"

namespace tavrenok::vault {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

// Leaving the scope without commit() must undo every step: two made folders, a new file, a
// replaced file, a removed folder with its contents, and a rename. The tree listing taken
// beforehand catches extra or missing entries, and the reads below check that contents came back
// too.
TEST(FileChangesTest, RollBackPutsEverythingBack) {
  TempFolder dir;
  PosixFileSystem files;
  fs::create_directories(dir / "keep/gone");
  testing::write_file(dir / "keep/old.enc", "old");
  testing::write_file(dir / "keep/gone/file.enc", "inside");
  testing::write_file(dir / "keep/moved.enc", "moved");
  const auto before = testing::list_tree(dir.str());
  {
    auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
    ASSERT_TRUE(held);
    FileChanges changes(*held);
    ASSERT_TRUE(changes.create_directories("new/deeper"));
    ASSERT_TRUE(changes.write_file("new/deeper/file.enc", "new"));
    ASSERT_TRUE(changes.write_file("keep/old.enc", "replaced"));
    // The removal takes effect at once, as the check below shows while the changes are still open,
    // so the rollback has to bring back the folder and the file inside it.
    ASSERT_TRUE(changes.remove("keep/gone"));
    ASSERT_TRUE(changes.rename("keep/moved.enc", "keep/renamed.enc"));
    EXPECT_FALSE(fs::exists(dir / "keep/gone"));
  }  // not committed
  // Checked only after the scope closes, so the putting back has to happen when the FileChanges
  // object goes away.
  EXPECT_EQ(testing::list_tree(dir.str()), before);
  EXPECT_EQ(testing::read_file(dir / "keep/old.enc"), "old");
  EXPECT_EQ(testing::read_file(dir / "keep/gone/file.enc"), "inside");
}

// The atomic writer can report a failure after its rename (the folder flush), with the new content
// already in place.
class FailsAfterRename : public testing::WrappedFileSystem {
 public:
  // The real write runs first, so the new content is truly in place; only a write that succeeded
  // is then turned into an EIO failure.
  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override {
    if (auto written = WrappedFileSystem::write_file(vault, name, content); !written) {
      return written;
    }
    return Err{VaultError::io_failed(EIO)};
  }
};

// Both the overwrite of old.enc and the new fresh.enc report failure with their content already
// written. Rollback must still restore "old" and remove fresh.enc, so a failed step is undone as
// well as a finished one.
TEST(FileChangesTest, AWriteThatFailsAfterItsRenameIsPutBack) {
  TempFolder dir;
  FailsAfterRename files;
  testing::write_file(dir / "old.enc", "old");
  {
    auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
    ASSERT_TRUE(held);
    FileChanges changes(*held);
    ASSERT_FALSE(changes.write_file("old.enc", "new"));
    ASSERT_FALSE(changes.write_file("fresh.enc", "new"));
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
    auto held = files.lock_vault(dir.str(), LockMode::Exclusive);
    ASSERT_TRUE(held);
    FileChanges changes(*held);
    auto made = changes.create_directories("new");
    ASSERT_TRUE(made);
    // The folder did not exist before, so the result is true: something was made.
    EXPECT_TRUE(*made);
    ASSERT_TRUE(changes.write_file("new/file.enc", "new"));
    ASSERT_TRUE(changes.remove("gone"));
    // After commit the moved-aside "gone" folder is deleted for good, so the tree holds only the
    // new entries and no copy set aside.
    changes.commit();
  }
  EXPECT_EQ(testing::list_tree(dir.str()), (std::vector<std::string>{"new", "new/file.enc"}));
}

}  // namespace
}  // namespace tavrenok::vault
