/*
 * Exercises the file operations on real files in a fresh temporary folder and compares each
 * failure's text in full: the operation's words, then the path, then the system's error text or
 * the operation's own reason. Reading comes in two forms: bytes of any content, and bytes that
 * must be UTF-8 text. make_directory takes an optional mode, and a table shows which folders
 * receive it. The octal helpers turn permission bits into text, so a mode mismatch reads clearly.
 */
#include "shell/plugins/fs_operations.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace tavrenok::shell::plugins {
namespace {

using testing_support::bytes_of;
using testing_support::TempFolder;
using testing_support::write_plain;

TEST(ReadTextFileBytes, ReturnsTheBytesOfTextAndRefusesOtherContent) {
  TempFolder folder;
  // The non-ASCII letters make the content multi-byte UTF-8, which the text reader must accept.
  write_plain(folder / "ok.json", "{\"ключ\": \"значение\"}");
  // The byte \xe9 followed by a quote is not valid UTF-8, so only the byte reader accepts this
  // file.
  write_plain(folder / "latin1.json", "{\"k\": \"caf\xe9\"}");
  EXPECT_EQ(*read_text_file_bytes(folder / "ok.json"), bytes_of("{\"ключ\": \"значение\"}"));
  EXPECT_EQ(read_text_file_bytes(folder / "latin1.json").error(),
            "Cannot read file " + folder / "latin1.json" + ": not valid UTF-8 text");
  // The byte reader takes any content.
  EXPECT_EQ(*read_file_bytes(folder / "latin1.json"), bytes_of("{\"k\": \"caf\xe9\"}"));
}

TEST(ReadFileBytes, ReportsMissingFilesFoldersAndDevices) {
  TempFolder folder;
  EXPECT_EQ(read_file_bytes(folder / "none").error(),
            "Cannot read file " + folder / "none" + ": No such file or directory");
  EXPECT_EQ(read_file_bytes(folder.path()).error(),
            "Cannot read file " + folder.path().string() + ": Is a directory");
  // A device exists but is not a regular file, and it is refused with the operation's own reason
  // rather than a system error text.
  EXPECT_EQ(read_file_bytes("/dev/zero").error(), "Cannot read file /dev/zero: not a regular file");
}

TEST(ReadDirectory, ListsEntriesByNameWithTheirKinds) {
  TempFolder folder;
  write_plain(folder / "b.json", "");
  std::filesystem::create_directory(folder / "a dir");
  // The link points at a file, yet the listing must report it as a link.
  std::filesystem::create_symlink(folder / "b.json", folder / "c-link");
  const auto entries = read_directory(folder.path());
  ASSERT_TRUE(entries.ok());
  // Entries come back sorted by name, so the indexes are fixed: "a dir", then "b.json", then
  // "c-link".
  ASSERT_EQ(entries->size(), 3U);
  EXPECT_EQ((*entries)[0].name, "a dir");
  EXPECT_TRUE((*entries)[0].is_directory);
  EXPECT_EQ((*entries)[1].name, "b.json");
  EXPECT_TRUE((*entries)[1].is_file);
  EXPECT_FALSE((*entries)[1].is_symlink);
  EXPECT_EQ((*entries)[2].name, "c-link");
  EXPECT_TRUE((*entries)[2].is_symlink);
  EXPECT_EQ(read_directory(folder / "none").error(),
            "Cannot read folder " + folder / "none" + ": No such file or directory");
}

TEST(MakeDirectory, CreatesMissingParentsOnlyWhenRecursive) {
  TempFolder folder;
  const auto deep = folder / "x/y";
  EXPECT_EQ(make_directory(deep, false).error(),
            "Cannot create folder " + deep + ": No such file or directory");
  ASSERT_TRUE(make_directory(deep, true).ok());
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  // Recursive creation of a folder that already exists succeeds; non-recursive creation of it
  // reports File exists.
  EXPECT_TRUE(make_directory(deep, true).ok());
  EXPECT_EQ(make_directory(deep, false).error(), "Cannot create folder " + deep + ": File exists");
}

// Modes as octal text, so a failure reads as 755 against 711.
std::string octal(unsigned mode) {
  std::ostringstream text;
  text << std::oct << mode;
  return text.str();
}

std::string mode_of(const std::filesystem::path& path) {
  return octal(
      static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask));
}

// A mode chosen so that no usual umask gives it by chance.
constexpr unsigned kAsked = 0711;

TEST(MakeDirectory, TheModeGoesToTheFoldersTheCallCreatesAndNoOther) {
  struct Case {
    const char* name;
    const char* request;  // under the test's folder
    bool recursive;
    // Each path listed here, under the test's folder, with the mode it must have after the call.
    std::vector<std::pair<const char*, unsigned>> modes_after;
  };
  // "kept" is a 0755 folder and "link" points to it. A call must leave the mode of any folder it
  // did not create unchanged, even one reached through a link.
  const std::vector<Case> cases = {
      {"an existing folder keeps its mode", "kept", true, {{"kept", 0755}}},
      {"a link to a folder leaves the target's mode", "link", true, {{"kept", 0755}}},
      {"a link on the way is followed to create below it",
       "link/new",
       true,
       {{"kept", 0755}, {"kept/new", kAsked}}},
      {"every level of a recursive create gets it",
       "a/b/c",
       true,
       {{"a", kAsked}, {"a/b", kAsked}, {"a/b/c", kAsked}}},
      {"below an existing folder, only the new ones get it",
       "kept/d/e",
       true,
       {{"kept", 0755}, {"kept/d", kAsked}, {"kept/d/e", kAsked}}},
      {"a single new folder gets it", "single", false, {{"single", kAsked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::filesystem::create_directory(folder / "kept");
    // The mode is set explicitly so the umask cannot change the 0755 that the rows expect.
    std::filesystem::permissions(folder / "kept", static_cast<std::filesystem::perms>(0755));
    std::filesystem::create_directory_symlink(folder / "kept", folder / "link");
    ASSERT_TRUE(make_directory(folder / c.request, c.recursive, kAsked).ok());
    for (const auto& [name, mode] : c.modes_after) {
      EXPECT_EQ(mode_of(folder / name), octal(mode)) << name;
    }
  }
}

TEST(MakeDirectory, AModeWithoutTheOwnersWriteStillCreatesEveryLevel) {
  TempFolder folder;
  // With 0500 the owner cannot write into "a", yet "b" must still be created inside it.
  ASSERT_TRUE(make_directory(folder / "a/b", true, 0500).ok());
  EXPECT_EQ(mode_of(folder / "a"), "500");
  EXPECT_EQ(mode_of(folder / "a/b"), "500");
  std::filesystem::permissions(folder / "a", std::filesystem::perms::owner_all);  // so the folder can go
}

TEST(MakeDirectory, AnExistingNonFolderFailsAndKeepsItsMode) {
  TempFolder folder;
  write_plain(folder / "file", "");
  std::filesystem::permissions(folder / "file", static_cast<std::filesystem::perms>(0644));
  // A plain file in the way gives Not a directory even when recursive, and its 0644 mode stays.
  EXPECT_EQ(make_directory(folder / "file", true, kAsked).error(),
            "Cannot create folder " + folder / "file" + ": Not a directory");
  EXPECT_EQ(mode_of(folder / "file"), "644");
}

TEST(RemovePath, RemovesAFolderWithContentOnlyWhenRecursive) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "d/e");
  // Without recursive, a folder with content is refused and everything in it stays.
  EXPECT_FALSE(remove_path(folder / "d", false).ok());
  EXPECT_TRUE(path_exists(folder / "d/e"));
  ASSERT_TRUE(remove_path(folder / "d", true).ok());
  EXPECT_FALSE(path_exists(folder / "d"));
  EXPECT_EQ(remove_path(folder / "d", false).error(),
            "Cannot remove " + folder / "d" + ": No such file or directory");
}

TEST(PathExists, CountsADanglingLinkAsPresent) {
  TempFolder folder;
  // The link's target never exists, so path_exists must judge the link itself rather than follow
  // it.
  std::filesystem::create_symlink(folder / "gone", folder / "dangling");
  EXPECT_TRUE(path_exists(folder / "dangling"));
  EXPECT_FALSE(path_exists(folder / "gone"));
}

}  // namespace
}  // namespace tavrenok::shell::plugins
