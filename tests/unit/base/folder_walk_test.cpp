/*
 * Tests the descriptor-relative folder helpers. It checks path splitting and joining, and walking
 * a list of folder names from an open root descriptor, which refuses symbolic links unless told to
 * follow them. It also checks creating missing levels, opening and size-checked reading of files,
 * and removing, unlinking and renaming relative to a descriptor. Each test builds a tree inside a
 * TempFolder, opens its root once with open_root, and then compares what the helpers report with
 * what std::filesystem sees on disk.
 */
#include "base/folder_walk.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.hpp"

namespace tavrenok::base {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

// Opens the temporary folder itself as the root descriptor every walk starts from. O_DIRECTORY
// makes the open fail unless the path is a folder, and the FileDescriptor owns the result.
FileDescriptor open_root(const TempFolder& dir) {
  return FileDescriptor(::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so its content is complete before the next line runs.
void write_plain(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }

TEST(FolderWalkTest, PathComponentsLeaveOutEmptyOnes) {
  // Doubled and trailing slashes add no empty component, so "/" yields none. join_path puts
  // exactly one slash between base and name, and an empty base gives the name alone.
  EXPECT_EQ(path_components("/a//b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(path_components(".vault/configs"), (std::vector<std::string>{".vault", "configs"}));
  EXPECT_TRUE(path_components("/").empty());
  EXPECT_EQ(join_path("/v/", ".vault"), "/v/.vault");
  EXPECT_EQ(join_path("/v", ".vault"), "/v/.vault");
  EXPECT_EQ(join_path("", ".vault"), ".vault");
}

// Each case swaps one level of a/b/c for a link to an identically shaped tree under elsewhere, so
// a walk that followed links would still arrive. Only the link check can make it fail.
TEST(FolderWalkTest, ALinkOnTheWayIsRefusedWhereverItStands) {
  TempFolder dir;
  fs::create_directories(dir / "a/b/c");
  fs::create_directories(dir / "elsewhere/b/c");
  const FileDescriptor root = open_root(dir);
  ASSERT_TRUE(root);
  struct Case {
    const char* linked;  // replaced by a link to a look-alike elsewhere
    const char* target;
    std::string failed_at;
  };
  // failed_at is the full path of the linked component, not of the last name. With "a/b" linked,
  // the error names dir/a/b even though c is never reached.
  const Case cases[] = {{"a", "elsewhere", dir / "a"},
                        {"a/b", "elsewhere/b", dir / "a/b"},
                        {"a/b/c", "elsewhere/b/c", dir / "a/b/c"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    // The real folder waits here while the link stands in its place. It is moved back at the end
    // of the iteration so that the next case starts from the intact tree.
    TempFolder aside;
    fs::rename(dir / c.linked, aside / "moved");
    fs::create_directory_symlink(dir / c.target, dir / c.linked);
    const std::vector<std::string> names{"a", "b", "c"};
    auto walked = walk_folders(root.get(), dir.str(), names);
    ASSERT_FALSE(walked);
    EXPECT_TRUE(walked.error().link);
    EXPECT_EQ(walked.error().path, c.failed_at);
    // With links allowed to existing folders, the same walk arrives.
    WalkOptions following;
    following.follow_existing = true;
    // With follow_existing set, the same link to an existing folder is passed through, and the
    // look-alike tree lets the walk reach c.
    EXPECT_TRUE(walk_folders(root.get(), dir.str(), names, following));
    fs::remove(dir / c.linked);
    fs::rename(aside / "moved", dir / c.linked);
  }
}

TEST(FolderWalkTest, CreatesMissingFoldersAndReportsEachOpened) {
  TempFolder dir;
  fs::create_directories(dir / "a");
  const FileDescriptor root = open_root(dir);
  std::vector<std::pair<std::string, bool>> opened;
  WalkOptions options;
  options.create = true;
  // The callback runs once per level, in walk order, with the full path and whether that level was
  // just made. The descriptor argument is ignored here.
  options.on_open = [&](const std::string& path, bool made, int) { opened.emplace_back(path, made); };
  auto walked = walk_folders(root.get(), dir.str(), std::vector<std::string>{"a", "b", "c"}, options);
  ASSERT_TRUE(walked);
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{
                        {dir / "a", false}, {dir / "a/b", true}, {dir / "a/b/c", true}}));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  // The descriptor is the folder made: a file made through it lands there.
  ASSERT_EQ(::mkdirat(walked->get(), "inside", 0700), 0);
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c/inside"));

  write_plain(dir / "file", "x");
  // Even with create set, a regular file in the way is refused with ENOTDIR at the file's own
  // path. link stays false, which tells this refusal apart from a link refusal.
  auto onto_file = walk_folders(root.get(), dir.str(), std::vector<std::string>{"file", "x"}, options);
  ASSERT_FALSE(onto_file);
  EXPECT_EQ(onto_file.error().error, ENOTDIR);
  EXPECT_EQ(onto_file.error().path, dir / "file");
  EXPECT_FALSE(onto_file.error().link);
}

TEST(FolderWalkTest, ReadsOnlyRegularFilesWithinTheLimit) {
  TempFolder dir;
  write_plain(dir / "small", "12345");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "small", dir / "link");
  const FileDescriptor root = open_root(dir);

  auto file = open_file_at(root.get(), "small");
  ASSERT_TRUE(file);
  // The limit is inclusive: a 5-byte file reads under limit 5, while the first case below refuses
  // it under limit 4 as TooLarge.
  auto content = read_whole_file(file->get(), 5);
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, "12345");

  struct Case {
    const char* name;
    std::size_t limit;
    ReadRefusal refusal;
  };
  const Case cases[] = {
      {"small", 4, ReadRefusal::TooLarge},
      {"folder", 100, ReadRefusal::Folder},
      {"pipe", 100, ReadRefusal::NotRegular},  // opened without waiting for a writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder and a fifo both open successfully. Only read_whole_file refuses them, reporting
    // what kind of node it found.
    auto opened = open_file_at(root.get(), c.name);
    ASSERT_TRUE(opened);
    auto read = read_whole_file(opened->get(), c.limit);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().refusal, c.refusal);
  }
  auto through_link = open_file_at(root.get(), "link");
  ASSERT_FALSE(through_link);
  // open_file_at does not follow a link as the last name, and the refusal comes back as the errno
  // value ELOOP.
  EXPECT_EQ(through_link.error(), ELOOP);
}

TEST(FolderWalkTest, RemovingATreeRemovesALinkInItNotWhatItPointsTo) {
  TempFolder dir;
  fs::create_directories(dir / "tree/inner");
  write_plain(dir / "tree/inner/file", "x");
  fs::create_directories(dir / "kept");
  write_plain(dir / "kept/file", "keep me");
  fs::create_directory_symlink(dir / "kept", dir / "tree/inner/link");
  const FileDescriptor root = open_root(dir);

  // Helpers here return 0 or an errno value. Removing the tree deletes the link inside it, not the
  // folder it points to.
  EXPECT_EQ(remove_tree_at(root.get(), "tree"), 0);
  // symlink_status is used so that a leftover dangling link would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  std::ifstream kept(dir / "kept/file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  // Removing a tree that is already gone still returns 0, unlike unlink_at below, which reports
  // ENOENT for a missing file.
  EXPECT_EQ(remove_tree_at(root.get(), "tree"), 0);  // already gone

  write_plain(dir / "plain", "x");
  EXPECT_EQ(unlink_at(root.get(), "plain"), 0);
  EXPECT_EQ(unlink_at(root.get(), "plain"), ENOENT);
  EXPECT_EQ(rename_at(root.get(), "kept", root.get(), "moved"), 0);
  EXPECT_TRUE(fs::exists(dir / "moved/file"));
}

}  // namespace
}  // namespace tavrenok::base
