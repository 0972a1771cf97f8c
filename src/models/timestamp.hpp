#pragma once

// UTC timestamps with nanosecond resolution and their RFC 3339 text forms.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavrenok::models {

// Representable from 1677-09-21 to 2262-04-11; texts outside that range are refused on read.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

// The current time from the system's real-time clock, or from the clock a test installed.
Timestamp now_utc();

using ClockSource = std::function<Timestamp()>;

// Installs `clock` as the source of now_utc() (an empty function restores the system
// clock) and returns the previous source.
ClockSource replace_clock(ClockSource clock);

// Installs a clock for the lifetime of the object; for tests.
class ScopedClock {
 public:
  explicit ScopedClock(ClockSource clock) : previous_(replace_clock(std::move(clock))) {}
  ~ScopedClock() { replace_clock(std::move(previous_)); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  ClockSource previous_;
};

// "2031-03-01T09:30:00Z", "2031-03-01T09:30:00.250Z", ".123456Z", ".123456789Z": the fewest
// of 0, 3, 6 or 9 fraction digits that hold the value.
std::string format_rfc3339(Timestamp t);

// The same date, time and fraction with the numeric offset "+00:00" in place of "Z".
std::string format_rfc3339_offset(Timestamp t);

// Reads an RFC 3339 date and time leniently: separator "T", "t" or a space; white space
// around the zone; "Z", "UTC" (any case) or an offset under 24 hours, converted to UTC.
// The error is a description of the fault.
Result<Timestamp, std::string> parse_rfc3339(std::string_view text);

}  // namespace tavrenok::models
