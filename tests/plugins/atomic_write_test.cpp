/*
 * Checks write_file_bytes, which writes bytes to a path by replacing the whole file, so no
 * temporary is left beside it and no tail of a longer old content survives. Without a requested
 * mode the new file gets 0600, whatever the umask and whatever file or link already stands at the
 * path. Appending builds the replacement from the old content followed by the new bytes. A link at
 * the path is replaced, never written through, while a linked folder on the way, a folder at the
 * path, a missing parent and the create and create_new options end in errors of the form "Cannot
 * write file <path>: <reason>".
 */
#include "shell/plugins/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>

#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace tavrenok::shell::plugins {
namespace {

using testing_support::bytes_of;
using testing_support::read_all;
using testing_support::TempFolder;
using testing_support::write_plain;

// Takes a pointer to any bool member of WriteOptions, so with(&WriteOptions::append, true) gives
// default options with only that one flag changed.
WriteOptions with(bool WriteOptions::*flag, bool value) {
  WriteOptions options;
  options.*flag = value;
  return options;
}

// Keeps the low twelve bits of st_mode (permissions plus setuid, setgid and sticky), so the file
// type bits do not disturb comparisons with values like 0600.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileBytes, CreatesAFileAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  const auto target = folder / "a b é.json";
  ASSERT_TRUE(write_file_bytes(target, bytes_of("{\"k\": \"ü\"}")).ok());
  EXPECT_EQ(read_all(target), "{\"k\": \"ü\"}");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a b é.json"});
}

// A name as long as the file system allows still leaves room for the temporary's.
TEST(WriteFileBytes, WritesAFileWhoseNameIsAsLongAsAllowed) {
  TempFolder folder;
  const std::string name = std::string(250, 'n') + ".json";
  // 250 letters plus the five of ".json" make 255, checked so that the case stays at the usual
  // name-length limit.
  ASSERT_EQ(name.size(), 255u);
  const auto written = write_file_bytes(folder / name, bytes_of("{}"));
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read_all(folder / name), "{}");
  EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

TEST(WriteFileBytes, ReplacesTheWholeFile) {
  TempFolder folder;
  const auto target = folder / "config.json";
  // The old content is longer than the new, so writing over the old bytes in place would leave a
  // tail; read_all expecting exactly "new" rules that out.
  write_plain(target, "a much longer old content than the new one");
  ASSERT_TRUE(write_file_bytes(target, bytes_of("new")).ok());
  EXPECT_EQ(read_all(target), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"config.json"});
}

// Sets the process's umask for one test and gives the old one back.
class UmaskScope {
 public:
  // umask returns the mask it replaces, which is kept so the destructor can restore it; the mask
  // belongs to the whole process, so each case must give it back.
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

// An export holds decrypted secrets: it is its owner's alone whatever the umask, and a file
// someone planted at the path lends it neither its mode nor anything else.
TEST(WriteFileBytes, WritesAFileItsOwnerAloneMayReadUnlessAModeIsAsked) {
  struct Case {
    const char* name;
    std::optional<unsigned> planted;  // the mode of a file already at the path; none: no file
    mode_t umask;
    WriteOptions options;
    const char* written;
    unsigned mode;
  };
  // asked requests 0640, a laxer mode than 0600, which must come through unchanged even under a
  // 077 umask.
  WriteOptions asked;
  asked.mode = 0640;
  // Each case reads: name, planted mode, umask, options, expected content, expected mode; e.g.
  // appending over a 0666 file gives "planted" + "secret" = "plantedsecret", yet the mode is 0600,
  // so the planted content is kept but its mode is not.
  const Case cases[] = {
      {"no file, the usual umask", std::nullopt, 022, {}, "secret", 0600},
      {"no file, no umask", std::nullopt, 0, {}, "secret", 0600},
      {"no file, a strict umask", std::nullopt, 077, {}, "secret", 0600},
      {"a planted world-writable file", 0666, 022, {}, "secret", 0600},
      {"a planted world-writable file, no umask", 0666, 0, {}, "secret", 0600},
      {"a planted world-readable file", 0644, 022, {}, "secret", 0600},
      {"a planted file appended to", 0666, 0, with(&WriteOptions::append, true), "plantedsecret", 0600},
      {"an asked mode over a planted file", 0666, 0, asked, "secret", 0640},
      {"an asked mode, no file", std::nullopt, 077, asked, "secret", 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto target = folder / "appsettings.production.json";
    if (c.planted) {
      write_plain(target, "planted");
      ASSERT_EQ(::chmod(target.c_str(), *c.planted), 0);
    }
    {
      const UmaskScope mask(c.umask);
      const auto written = write_file_bytes(target, bytes_of("secret"), c.options);
      ASSERT_TRUE(written.ok()) << written.error();
    }
    EXPECT_EQ(read_all(target), c.written);
    EXPECT_EQ(mode_of(target), c.mode);
    // Listing only the target shows that no case left anything else, such as a temporary, in the
    // folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"appsettings.production.json"});
  }
}

TEST(WriteFileBytes, AppendsByReplacingWithOldAndNewContent) {
  TempFolder folder;
  const auto target = folder / "log.txt";
  write_plain(target, "one\n");
  ASSERT_TRUE(write_file_bytes(target, bytes_of("two\n"), with(&WriteOptions::append, true)).ok());
  EXPECT_EQ(read_all(target), "one\ntwo\n");
}

TEST(WriteFileBytes, AppliesTheRequestedMode) {
  TempFolder folder;
  const auto target = folder / "secret.txt";
  WriteOptions options;
  options.mode = 0600;
  ASSERT_TRUE(write_file_bytes(target, bytes_of("x"), options).ok());
  EXPECT_EQ(mode_of(target), 0600U);
}

// A planted link must neither receive the bytes nor lend the new file its target's mode.
struct LinkAtPathCase {
  const char* name;
  const char* target_content;  // nullptr: the link's target does not exist
  WriteOptions options;
  const char* written;  // what the path holds afterwards
};

class WriteOverLink : public testing::TestWithParam<LinkAtPathCase> {};

TEST_P(WriteOverLink, ReplacesTheLinkAndLeavesItsTargetAlone) {
  const LinkAtPathCase& c = GetParam();
  TempFolder folder;
  TempFolder elsewhere;
  // The link points into a second folder, so anything written through it would show up there.
  const auto target = elsewhere / "their.json";
  if (c.target_content != nullptr) {
    // The target gets 0604, a mode no case expects, so a new file that borrowed it would be
    // caught.
    write_plain(target, c.target_content);
    ::chmod(target.c_str(), 0604);
  }
  const auto path = folder / "appsettings.production.json";
  std::filesystem::create_symlink(target, path);

  const auto written = write_file_bytes(path, bytes_of("secret"), c.options);
  ASSERT_TRUE(written.ok()) << written.error();

  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_all(path), c.written);
  EXPECT_EQ(mode_of(path), kPrivateFileMode);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"appsettings.production.json"});
  if (c.target_content != nullptr) {
    EXPECT_EQ(read_all(target), c.target_content);
    EXPECT_EQ(mode_of(target), 0604U);
    // Only their.json in elsewhere: nothing was created beside the target.
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"their.json"});
  } else {
    // With a dangling link nothing appears at its target either, so the link was not followed to
    // create the file.
    EXPECT_TRUE(elsewhere.names().empty());
  }
}

// Every case expects just "secret": appending over a link takes nothing from the link's target,
// and create=false is satisfied by the link standing at the path.
INSTANTIATE_TEST_SUITE_P(Cases, WriteOverLink,
                         testing::Values(LinkAtPathCase{"to_an_existing_file", "theirs", {}, "secret"},
                                         LinkAtPathCase{"to_a_missing_file", nullptr, {}, "secret"},
                                         LinkAtPathCase{"appending_to_an_existing_file", "theirs",
                                                        with(&WriteOptions::append, true), "secret"},
                                         LinkAtPathCase{"that_must_exist", "theirs",
                                                        with(&WriteOptions::create, false), "secret"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WriteFileBytes, CreateNewRefusesALinkAndLeavesBothAsTheyWere) {
  TempFolder folder;
  const auto target = folder / "their.json";
  write_plain(target, "theirs");
  std::filesystem::create_symlink(target, folder / "link.json");
  // With create_new the link itself counts as an existing file, so the write fails with "File
  // exists" and neither the link nor its target changes.
  const auto result =
      write_file_bytes(folder / "link.json", bytes_of("secret"), with(&WriteOptions::create_new, true));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Cannot write file " + folder / "link.json" + ": File exists");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.json"));
  EXPECT_EQ(read_all(target), "theirs");
}

// A link among the folders would put the file somewhere the path does not name.
TEST(WriteFileBytes, RefusesAWriteThroughALinkedFolderOnTheWay) {
  struct Case {
    const char* linked;  // the folder that is a link, below the test folder
    const char* file;    // the written path, below the test folder
  };
  for (const Case& c : {Case{"exports", "exports/appsettings.production.json"},
                        Case{"shared", "shared/team/appsettings.production.json"}}) {
    SCOPED_TRACE(c.file);
    TempFolder folder;
    TempFolder elsewhere;
    std::filesystem::create_directory(elsewhere / "team");
    // lexically_relative drops the linked folder, so "shared/team/appsettings.production.json"
    // relative to "shared" is "team/appsettings.production.json" and the file sits in
    // elsewhere/team; for "exports" it sits directly in elsewhere.
    const auto existing = elsewhere.path() / std::filesystem::path(c.file).lexically_relative(c.linked);
    write_plain(existing, "theirs");
    ::chmod(existing.c_str(), 0604);
    std::filesystem::create_directory_symlink(elsewhere.path(), folder / c.linked);

    const auto path = folder / c.file;
    const auto result = write_file_bytes(path, bytes_of("secret"));
    ASSERT_FALSE(result.ok());
    // The error names the linked folder on the way, not the file.
    EXPECT_EQ(result.error(),
              "Cannot write file " + path + ": the folder " + folder / c.linked + " is a link");
    EXPECT_EQ(read_all(existing), "theirs");
    EXPECT_EQ(mode_of(existing), 0604U);
    EXPECT_EQ(folder.names(), std::vector<std::string>{c.linked});
    // Two entries in either case, the team folder and the file written before, so nothing new
    // appeared through the link.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(elsewhere.path()),
                            std::filesystem::recursive_directory_iterator()),
              2);
  }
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
  const auto result = write_file_bytes(target, bytes_of("new"), c.options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Cannot write file " + target + ": " + c.reason);
  if (c.existing != nullptr) {
    EXPECT_EQ(read_all(target), c.existing);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target.json"});
  } else {
    // A refused write to a missing target leaves no file and no temporary.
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

TEST(WriteFileBytes, RefusesAFolderAndAMissingParent) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  // A folder at the path is refused as not a regular file; a missing parent gives the system's own
  // message.
  EXPECT_EQ(write_file_bytes(folder / "sub", bytes_of("x")).error(),
            "Cannot write file " + folder / "sub" + ": not a regular file");
  EXPECT_EQ(write_file_bytes(folder / "missing/x.json", bytes_of("x")).error(),
            "Cannot write file " + folder / "missing/x.json" + ": No such file or directory");
  // Neither refusal created anything beside sub.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"sub"});
}

}  // namespace
}  // namespace tavrenok::shell::plugins
