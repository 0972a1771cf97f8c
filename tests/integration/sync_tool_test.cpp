// The sync-tool stand-in that the synced-folder suites rely on.

#include "support/sync_tool.hpp"

#include <gtest/gtest.h>

#include <iterator>

#include "support/temp_folder.hpp"

namespace tavrenok::testing_support {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so contents compare exactly.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates missing parent folders, so tests can write nested paths like "x/one" directly.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The marker goes before the last extension only ("a.b.enc" keeps "a.b" in front of it), and a
// name without an extension gets the marker at its end.
TEST(SyncToolTest, ConflictCopiesAreNamedAsEachStyleNamesThem) {
  struct Case {
    std::string name;
    ConflictStyle style;
    std::string copy;
  };
  const Case cases[] = {
      {"config.enc", ConflictStyle::SyncConflict, "config.sync-conflict-20261216-030540-HICI6EZ.enc"},
      {"config.enc", ConflictStyle::OwnersCopy, "config (Alice's conflicted copy 2026-12-16).enc"},
      {"config.enc", ConflictStyle::ConflictedCopy, "config (conflicted copy 2026-12-16 101010).enc"},
      {"notes", ConflictStyle::OwnersCopy, "notes (Alice's conflicted copy 2026-12-16)"},
      {"a.b.enc", ConflictStyle::SyncConflict, "a.b.sync-conflict-20261216-030540-HICI6EZ.enc"},
  };
  // Streaming the name tells which case failed.
  for (const auto& c : cases) EXPECT_EQ(conflict_name(c.name, c.style), c.copy) << c.name;
}

// Two folders, a and b, synced by one SyncedFolders that names conflict copies in the
// ConflictedCopy style.
class SyncToolFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
  }
  fs::path a() const { return dir.path() / "a"; }
  fs::path b() const { return dir.path() / "b"; }
  TempFolder dir;
  // Declared after dir, so dir's paths exist as values when this is built; the folders themselves
  // are created in SetUp.
  SyncedFolders sync{dir.path() / "a", dir.path() / "b", ConflictStyle::ConflictedCopy};
};

// Sync works in both directions and copies empty folders as well as files, and a removal on either
// side is carried across.
TEST_F(SyncToolFolders, ChangesAndRemovalsOnOneSideAreCopiedAcross) {
  write(a() / "x/one", "1");
  fs::create_directories(b() / "empty");
  sync.sync();
  EXPECT_EQ(read(b() / "x/one"), "1");
  EXPECT_TRUE(fs::is_directory(a() / "empty"));
  write(b() / "x/one", "2");
  fs::remove_all(a() / "empty");
  sync.sync();
  EXPECT_EQ(read(a() / "x/one"), "2");
  EXPECT_FALSE(fs::exists(b() / "empty"));
  fs::remove_all(a() / "x");
  sync.sync();
  EXPECT_FALSE(fs::exists(b() / "x"));
}

// When both sides changed, side a's version keeps the name on both sides and side b's version is
// kept beside it under a conflict name.
TEST_F(SyncToolFolders, BothSidesChangedKeepsTheFirstAndACopyOfTheSecond) {
  write(a() / "config.enc", "0");
  sync.sync();
  write(a() / "config.enc", "from a");
  write(b() / "config.enc", "from b");
  sync.sync();
  for (const auto& side : {a(), b()}) {
    EXPECT_EQ(read(side / "config.enc"), "from a");
    EXPECT_EQ(read(side / "config (conflicted copy 2026-12-16 101010).enc"), "from b");
  }
}

// The loop runs once with a removing and b changing, then the other way round; either way the
// changed file comes back to the side that removed it.
TEST_F(SyncToolFolders, AChangedFileBeatsARemoval) {
  write(a() / "f/copy.enc", "0");
  sync.sync();
  for (const auto& [removes, changes] : {std::pair{a(), b()}, {b(), a()}}) {
    fs::remove_all(removes / "f");
    // The content names the changing side ("changed a" or "changed b"), so a stale copy cannot
    // match.
    write(changes / "f/copy.enc", "changed " + changes.filename().string());
    sync.sync();
    EXPECT_EQ(read(removes / "f/copy.enc"), "changed " + changes.filename().string());
  }
}

}  // namespace
}  // namespace tavrenok::testing_support
