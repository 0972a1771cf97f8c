/*
 * Keeps a replaceable clock for now_utc, writes timestamps as RFC 3339 text, and reads such text
 * back. The clock is a process-wide std::function guarded by a mutex; now_utc copies it under the
 * lock and calls the copy after the lock is released, so the lock is never held while a clock
 * runs. Formatting splits the time into a day and a time of day. Parsing walks the text with
 * Scanner, checks the fields' ranges only after the whole text has been read, and converts any
 * offset to UTC.
 */
#include "models/timestamp.hpp"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace tavrenok::models {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

std::mutex& clock_mutex() {
  static std::mutex mutex;
  return mutex;
}

// It stays empty until replace_clock installs a source, and while it is empty now_utc uses the
// system clock.
ClockSource& installed_clock() {
  static ClockSource clock;
  return clock;
}

std::string format_with_zone(Timestamp t, const char* zone) {
  // This uses floor rather than truncation, so a time before 1970 falls on the earlier day and t -
  // day is always a non-negative time of day under 24 hours.
  const auto day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss<nanoseconds> time{t - day};
  const auto nanos = time.subseconds().count();

  char buffer[64];
  int length =
      std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                    static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.seconds().count()));
  std::string text(buffer, static_cast<std::size_t>(length));
  // Trailing zeros choose the width: 250000000 ns is divisible by 1000000 and writes .250, while
  // 123456000 ns writes .123456.
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
      length = std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(nanos));
    }
    text.append(buffer, static_cast<std::size_t>(length));
  }
  text += zone;
  return text;
}

// A small cursor over the text; every failure names what was wrong.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  // Reads exactly `count` decimal digits.
  bool digits(int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end() || peek() < '0' || peek() > '9') return false;
      out = out * 10 + (peek() - '0');
      advance();
    }
    return true;
  }

  bool literal(char c) {
    if (at_end() || peek() != c) return false;
    advance();
    return true;
  }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  // Matches "UTC" in any case, because OR-ing with 0x20 lowers the ASCII capitals.
  bool utc_word() {
    if (text_.size() - pos_ < 3) return false;
    for (int i = 0; i < 3; ++i) {
      const char c = text_[pos_ + static_cast<std::size_t>(i)];
      if ((c | 0x20) != "utc"[i]) return false;
    }
    pos_ += 3;
    return true;
  }

  // The reason for failing at the current place.
  std::string fault() const {
    return at_end() ? "premature end of input" : "input contains invalid characters";
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Timestamp now_utc() {
  ClockSource clock;
  {
    std::lock_guard lock(clock_mutex());
    clock = installed_clock();
  }
  if (clock) return clock();
  // The system clock's duration is cast to nanoseconds to match Timestamp.
  return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now());
}

ClockSource replace_clock(ClockSource clock) {
  std::lock_guard lock(clock_mutex());
  ClockSource previous = std::move(installed_clock());
  installed_clock() = std::move(clock);
  return previous;
}

std::string format_rfc3339(Timestamp t) { return format_with_zone(t, "Z"); }

std::string format_rfc3339_offset(Timestamp t) { return format_with_zone(t, "+00:00"); }

Result<Timestamp, std::string> parse_rfc3339(std::string_view text) {
  Scanner in(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!in.digits(4, year) || !in.literal('-') || !in.digits(2, month) || !in.literal('-') ||
      !in.digits(2, day)) {
    return Err{in.fault()};
  }
  // A separator must follow the date, so a date on its own fails here.
  if (in.at_end()) return Err{in.fault()};
  if (in.peek() != 'T' && in.peek() != 't' && in.peek() != ' ') return Err{in.fault()};
  in.advance();
  if (!in.digits(2, hour) || !in.literal(':') || !in.digits(2, minute) || !in.literal(':') ||
      !in.digits(2, second)) {
    return Err{in.fault()};
  }

  std::int64_t nanos = 0;
  if (in.literal('.')) {
    int count = 0;
    while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') {
      // Digits beyond the ninth are below the resolution and are dropped.
      if (count < 9) nanos = nanos * 10 + (in.peek() - '0');
      ++count;
      in.advance();
    }
    if (count == 0) return Err{in.fault()};
    // The fraction is scaled to nanoseconds: ".25" reads as 25 with a count of 2, and seven
    // multiplications by 10 then give 250000000.
    for (; count < 9; ++count) nanos *= 10;
  }

  in.skip_space();
  int offset_minutes = 0;
  // A zone is required, so a time with no Z, UTC or offset fails.
  if (in.at_end()) return Err{in.fault()};
  const bool zero_zone = in.literal('Z') || in.literal('z') || in.utc_word();
  if (zero_zone) {
    // The zero offset: nothing to convert.
  } else if (in.peek() == '+' || in.peek() == '-') {
    const int sign = in.peek() == '-' ? -1 : 1;
    in.advance();
    int offset_hours = 0, offset_mins = 0;
    if (!in.digits(2, offset_hours) || !in.literal(':') || !in.digits(2, offset_mins)) return Err{in.fault()};
    if (offset_hours > 23 || offset_mins > 59) return Err{std::string("input is out of range")};
    // For example, "-05:30" gives -330 minutes; subtracting that below adds five and a half hours
    // to reach UTC.
    offset_minutes = sign * (offset_hours * 60 + offset_mins);
  } else {
    return Err{in.fault()};
  }
  in.skip_space();
  // White space after the zone is allowed, but anything else is refused.
  if (!in.at_end()) return Err{std::string("trailing input")};

  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // Ranges are checked only here, once the whole text has parsed, so a malformed text reports its
  // syntax fault first. A second of 60 is refused, and ymd.ok() refuses dates such as February 30.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return Err{std::string("input is out of range")};

  const std::chrono::sys_seconds local_seconds =
      std::chrono::sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second} - minutes{offset_minutes};
  // The nanosecond count covers only a few centuries around 1970.
  const auto first = std::chrono::ceil<seconds>(Timestamp::min());
  // Stopping one second below the last whole second leaves room for the fraction added below, at
  // most 999999999 ns, without overflowing.
  const auto last = std::chrono::floor<seconds>(Timestamp::max()) - seconds{1};
  if (local_seconds < first || local_seconds > last) return Err{std::string("input is out of range")};
  return Timestamp{std::chrono::time_point_cast<nanoseconds>(local_seconds) + nanoseconds{nanos}};
}

}  // namespace tavrenok::models
