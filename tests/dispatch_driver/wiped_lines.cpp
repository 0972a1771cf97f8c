/*
 * Line input and output over raw descriptors that wipe each buffer a line passes through. next()
 * copies bytes up to a line break from the fixed read buffer into the caller's string, wipes that
 * span, and refills only when the buffer is spent.
 */
#include "dispatch_driver/wiped_lines.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/secret_wipe.hpp"

namespace tavrenok::dispatch_driver {

namespace {

// Appends `piece` to `line`; a line that must grow moves to a larger buffer and the old one
// is wiped, so no copy is left behind in freed memory.
void append(std::string& line, std::string_view piece) {
  // Grows by hand so the old storage can be wiped: capacity 15, size 10 and a piece of 20 reserve
  // max(30, 30) = 30.
  if (line.size() + piece.size() > line.capacity()) {
    std::string larger;
    larger.reserve(std::max(line.capacity() * 2, line.size() + piece.size()));
    larger.append(line);
    base::wipe(line);
    line.swap(larger);
  }
  line.append(piece);
}

}  // namespace

WipedLineReader::~WipedLineReader() { base::wipe(std::span<char>(buffer_)); }

bool WipedLineReader::fill() {
  start_ = 0;
  end_ = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    // A return of zero is end of input, and a negative one other than EINTR is an error; both end
    // reading.
    if (got <= 0) return false;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

bool WipedLineReader::next(std::string& line) {
  base::wipe(line);
  bool any = false;
  for (;;) {
    // `any` lets a last line without a line break still count as a line when the input ends.
    if (start_ == end_ && !fill()) return any;
    any = true;
    const auto begin = buffer_.begin() + static_cast<long>(start_);
    const auto stop = buffer_.begin() + static_cast<long>(end_);
    const auto found = std::find(begin, stop, '\n');
    append(line, std::string_view(begin, found));
    const auto taken = found == stop ? stop : found + 1;
    // Wipes the consumed bytes, line break included, as soon as they are copied.
    base::wipe(std::span<char>(begin, taken));
    start_ = static_cast<std::size_t>(taken - buffer_.begin());
    if (found != stop) return true;
  }
}

bool write_wiped_line(int fd, std::string& text) {
  char line_break = '\n';
  std::size_t written = 0;
  const std::size_t total = text.size() + 1;
  bool whole = true;
  while (written < total) {
    iovec pieces[2];
    int count = 0;
    // After a partial write, the rest of the text and the line break go out together; once all the
    // text is out, only the break remains.
    if (written < text.size()) {
      pieces[count++] = {text.data() + written, text.size() - written};
      pieces[count++] = {&line_break, 1};
    } else {
      pieces[count++] = {&line_break, 1};
    }
    const ssize_t sent = ::writev(fd, pieces, count);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      whole = false;
      break;
    }
    written += static_cast<std::size_t>(sent);
  }
  base::wipe(text);
  return whole;
}

}  // namespace tavrenok::dispatch_driver
