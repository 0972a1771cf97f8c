// The dispatch driver's line input and output: every line comes whole, and none stays in the
// driver's buffers once it is handed on.

#include "dispatch_driver/wiped_lines.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace tavrenok::dispatch_driver {
namespace {

using testing_support::read_all;
using testing_support::TempFolder;
using testing_support::write_plain;

// A descriptor of a file holding `text`, closed when the test ends.
class InputFile {
 public:
  // Writes the text to in.jsonl in the test folder and opens it read-only; a failed open leaves
  // fd_ at -1, which the destructor skips.
  InputFile(const TempFolder& folder, const std::string& text) {
    write_plain(folder.path() / "in.jsonl", text);
    fd_ = ::open((folder.path() / "in.jsonl").c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is deleted so that only one object ever closes the descriptor.
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Views the reader's whole buffer, both the bytes not yet handed on and any wiped ones, so a
// search finds text wherever it sits.
std::string_view held(const WipedLineReader& reader) {
  return {reader.buffer().data(), reader.buffer().size()};
}

// True when every byte of the buffer is zero, which the tests expect once every line read has been
// handed on.
bool all_zero(const WipedLineReader& reader) {
  return std::all_of(reader.buffer().begin(), reader.buffer().end(), [](char c) { return c == 0; });
}

TEST(WipedLineReader, HandsOnEachLineAndKeepsNoneOfItInItsBuffer) {
  TempFolder folder;
  const std::vector<std::string> lines = {
      R"({"cmd":"unlock_vault","args":{"vaultPath":"/v","username":"ada","passphrase":"first-passphrase"}})",
      "",
      R"({"cmd":"update_property","args":{"newValue":"second-value"}})",
      R"({"cmd":"lock_vault","args":{},"note":"no line break at the end"})",
  };
  // The empty second line becomes two breaks in a row, and the last line has no break, so the
  // reader must hand it on at the end of input.
  const InputFile input(folder, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3]);
  WipedLineReader reader(input.fd());
  std::string line;

  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, lines[0]);
  // Once handed on, the first line's bytes, passphrase included, are no longer in the buffer.
  EXPECT_EQ(held(reader).find("first-passphrase"), std::string_view::npos);
  EXPECT_NE(held(reader).find("second-value"), std::string_view::npos) << "the lines not yet taken stay";

  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.next(line)) << i;
    EXPECT_EQ(line, lines[i]);
  }
  EXPECT_TRUE(all_zero(reader));
  EXPECT_FALSE(reader.next(line));
  // A false answer also clears the string it was given.
  EXPECT_EQ(line, "");
}

TEST(WipedLineReader, GivesALineLongerThanItsBufferWhole) {
  TempFolder folder;
  // Three buffers' worth of 's' makes the line span several reads, so the reader has to join the
  // parts.
  const std::string long_line =
      "{\"jsonContent\":\"" + std::string(3 * WipedLineReader::kBufferSize, 's') + "\"}";
  const InputFile input(folder, long_line + "\nnext\n");
  WipedLineReader reader(input.fd());
  std::string line;

  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, long_line);
  // Not even the 's' in the key jsonContent is left, so every part of the long line was wiped.
  EXPECT_EQ(held(reader).find('s'), std::string_view::npos);
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "next");
  EXPECT_TRUE(all_zero(reader));
  EXPECT_FALSE(reader.next(line));
}

TEST(WipedLineReader, AnEmptyInputHasNoLine) {
  TempFolder folder;
  const InputFile input(folder, "");
  WipedLineReader reader(input.fd());
  // The line starts non-empty to show that the failing call empties it.
  std::string line = "left from before";
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(line, "");
}

TEST(WriteWipedLine, WritesTheLineWithItsBreakAndWipesIt) {
  TempFolder folder;
  const auto path = folder.path() / "out.jsonl";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string first = R"({"ok":{"data":{"password":"decrypted-value"}}})";
  // 200000 bytes, a line long enough that it may take more than one write call.
  std::string second = std::string(200000, 'v');
  EXPECT_TRUE(write_wiped_line(fd, first));
  EXPECT_TRUE(write_wiped_line(fd, second));
  ::close(fd);
  // Both strings are emptied once written.
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
  EXPECT_EQ(read_all(path), R"({"ok":{"data":{"password":"decrypted-value"}}})"
                            "\n" +
                                std::string(200000, 'v') + "\n");
}

TEST(WriteWipedLine, AnswersFalseWhenTheLineCannotBeWritten) {
  TempFolder folder;
  write_plain(folder.path() / "read-only", "");
  // A read-only descriptor makes the write fail; the text is still expected to be wiped
  // afterwards.
  const int fd = ::open((folder.path() / "read-only").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string text = "secret";
  EXPECT_FALSE(write_wiped_line(fd, text));
  ::close(fd);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace tavrenok::dispatch_driver
