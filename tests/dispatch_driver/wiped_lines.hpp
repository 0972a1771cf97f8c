#pragma once

// The driver's lines in and out, through buffers of its own that it wipes: the requests carry
// passphrases and the replies decrypted values, and neither stays in a buffer once handed on.

#include <array>
#include <span>
#include <string>

namespace tavrenok::dispatch_driver {

class WipedLineReader {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  explicit WipedLineReader(int fd) : fd_(fd) {}
  ~WipedLineReader();
  WipedLineReader(const WipedLineReader&) = delete;
  WipedLineReader& operator=(const WipedLineReader&) = delete;

  // The next line, without its line break, in place of what `line` held (which is wiped);
  // the last line needs no line break. False at the end of the input, or when it cannot be
  // read, with nothing left.
  bool next(std::string& line);

  // The whole read buffer as it is, for a look at what it still holds.
  std::span<const char> buffer() const { return buffer_; }

 private:
  bool fill();

  int fd_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t start_ = 0;  // the first byte not yet handed on
  std::size_t end_ = 0;    // one past the last byte read
};

// Writes `text` and a line break to `fd` with no buffer of its own between, then wipes
// `text`. False when the line could not be written whole.
bool write_wiped_line(int fd, std::string& text);

}  // namespace tavrenok::dispatch_driver
