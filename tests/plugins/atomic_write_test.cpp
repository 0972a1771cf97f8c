#include "shell/plugins/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plugins/temp_folder.hpp"

namespace tavrenok::shell::plugins {
namespace {

using testing_support::bytes_of;
using testing_support::read_all;
using testing_support::TempFolder;
using testing_support::write_plain;

WriteOptions with(bool WriteOptions::*flag, bool value) {
  WriteOptions options;
  options.*flag = value;
  return options;
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, CreatesAFileAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  const auto target = folder / "a b é.json";
  ASSERT_TRUE(write_file_atomically(target, bytes_of("{\"k\": \"ü\"}")).ok());
  EXPECT_EQ(read_all(target), "{\"k\": \"ü\"}");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a b é.json"});
}

// A name as long as the file system allows still leaves room for the temporary's.
TEST(WriteFileAtomically, WritesAFileWhoseNameIsAsLongAsAllowed) {
  TempFolder folder;
  const std::string name = std::string(250, 'n') + ".json";
  ASSERT_EQ(name.size(), 255u);
  const auto written = write_file_atomically(folder / name, bytes_of("{}"));
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read_all(folder / name), "{}");
  EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

TEST(WriteFileAtomically, ReplacesTheWholeFileAndKeepsItsMode) {
  TempFolder folder;
  const auto target = folder / "config.json";
  write_plain(target, "a much longer old content than the new one");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(target, bytes_of("new")).ok());
  EXPECT_EQ(read_all(target), "new");
  EXPECT_EQ(mode_of(target), 0640U);
}

TEST(WriteFileAtomically, AppendsByReplacingWithOldAndNewContent) {
  TempFolder folder;
  const auto target = folder / "log.txt";
  write_plain(target, "one\n");
  ASSERT_TRUE(write_file_atomically(target, bytes_of("two\n"), with(&WriteOptions::append, true)).ok());
  EXPECT_EQ(read_all(target), "one\ntwo\n");
}

TEST(WriteFileAtomically, AppliesTheRequestedMode) {
  TempFolder folder;
  const auto target = folder / "secret.txt";
  WriteOptions options;
  options.mode = 0600;
  ASSERT_TRUE(write_file_atomically(target, bytes_of("x"), options).ok());
  EXPECT_EQ(mode_of(target), 0600U);
}

TEST(WriteFileAtomically, WritesThroughALinkToTheFileItNames) {
  TempFolder folder;
  const auto real = folder / "real.json";
  write_plain(real, "old");
  std::filesystem::create_symlink(real, folder / "link.json");
  ASSERT_TRUE(write_file_atomically(folder / "link.json", bytes_of("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.json"));
  EXPECT_EQ(read_all(real), "new");
}

struct RefusalCase {
  const char* name;
  const char* existing;  // nullptr: the target does not exist
  WriteOptions options;
  const char* reason;
};

class WriteRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriteRefusal, LeavesTheTargetAsItWas) {
  const RefusalCase& c = GetParam();
  TempFolder folder;
  const auto target = folder / "target.json";
  if (c.existing != nullptr) {
    write_plain(target, c.existing);
  }
  const auto result = write_file_atomically(target, bytes_of("new"), c.options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Cannot write file " + target.string() + ": " + c.reason);
  if (c.existing != nullptr) {
    EXPECT_EQ(read_all(target), c.existing);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target.json"});
  } else {
    EXPECT_TRUE(folder.names().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteRefusal,
                         testing::Values(RefusalCase{"create_new_over_existing", "old",
                                                     with(&WriteOptions::create_new, true), "File exists"},
                                         RefusalCase{"no_create_of_missing", nullptr,
                                                     with(&WriteOptions::create, false),
                                                     "No such file or directory"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WriteFileAtomically, RefusesAFolderAndAMissingParent) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  EXPECT_EQ(write_file_atomically(folder / "sub", bytes_of("x")).error(),
            "Cannot write file " + (folder / "sub").string() + ": not a regular file");
  EXPECT_EQ(write_file_atomically(folder / "missing" / "x.json", bytes_of("x")).error(),
            "Cannot write file " + (folder / "missing" / "x.json").string() + ": No such file or directory");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"sub"});
}

}  // namespace
}  // namespace tavrenok::shell::plugins
