/*
 * Checks that Timestamp, a UTC time point counted in nanoseconds, is written as RFC 3339 text and
 * read back. Both writers give the same digits, ending in Z or +00:00, and cut the fraction to the
 * fewest groups of three digits that hold it. The reader accepts several separators, zone
 * spellings and offsets, converts to UTC, and reports each failure with one of a few fixed
 * messages. now_utc follows whatever clock a ScopedClock installs.
 */
#include "models/timestamp.hpp"

#include <gtest/gtest.h>

#include "unit/models/models_test_support.hpp"

using namespace std::chrono_literals;

namespace tavrenok::models {
namespace {

using testing::base_time;

TEST(Timestamp, WritesTheFewestFractionDigitsThatHoldTheValue) {
  struct Case {
    std::chrono::nanoseconds past;
    const char* z_form;
    const char* offset_form;
  };
  // Fractions come in groups of three: 120ms writes .120, not .12; 123456us writes six digits and
  // 1ns nine; a zero fraction writes none. The last case adds 14:29:59.999 to 09:30:00 and lands
  // on 23:59:59.999 of the same day.
  const Case cases[] = {
      {0ns, "2031-03-01T09:30:00Z", "2031-03-01T09:30:00+00:00"},
      {120ms, "2031-03-01T09:30:00.120Z", "2031-03-01T09:30:00.120+00:00"},
      {250ms, "2031-03-01T09:30:00.250Z", "2031-03-01T09:30:00.250+00:00"},
      {123456us, "2031-03-01T09:30:00.123456Z", "2031-03-01T09:30:00.123456+00:00"},
      {123456789ns, "2031-03-01T09:30:00.123456789Z", "2031-03-01T09:30:00.123456789+00:00"},
      {1ns, "2031-03-01T09:30:00.000000001Z", "2031-03-01T09:30:00.000000001+00:00"},
      {1us, "2031-03-01T09:30:00.000001Z", "2031-03-01T09:30:00.000001+00:00"},
      {12s + 345678us, "2031-03-01T09:30:12.345678Z", "2031-03-01T09:30:12.345678+00:00"},
      {14h + 29min + 59s + 999ms, "2031-03-01T23:59:59.999Z", "2031-03-01T23:59:59.999+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_rfc3339(base_time() + c.past), c.z_form);
    EXPECT_EQ(format_rfc3339_offset(base_time() + c.past), c.offset_form);
  }
}

TEST(Timestamp, WritesTimesBeforeTheEpochAndLeapDays) {
  // Half a second past the last whole second before the epoch prints .500, so a negative count is
  // split into the whole second below it plus a positive fraction.
  EXPECT_EQ(format_rfc3339(Timestamp{std::chrono::sys_days{std::chrono::year{1969} / 12 / 31} + 23h + 59min +
                                     59s + 500ms}),
            "1969-12-31T23:59:59.500Z");
  EXPECT_EQ(format_rfc3339(Timestamp{std::chrono::sys_days{std::chrono::year{2028} / 2 / 29}}),
            "2028-02-29T00:00:00Z");
}

TEST(Timestamp, ReadsLenientForms) {
  struct Case {
    const char* text;
    std::chrono::nanoseconds past;
  };
  // Separators can be T, t or a space; the zone can be Z, z or UTC in any case, after optional
  // blanks and with trailing blanks allowed; offsets go up to 23:59 either way. 15:00+05:30 minus
  // 5:30 gives 09:30, and 09:29+23:59 a day later gives 09:30 the day before. A tenth fraction
  // digit is dropped.
  const Case cases[] = {
      {"2031-03-01T09:30:00Z", 0ns},
      {"2031-03-01t09:30:00Z", 0ns},
      {"2031-03-01 09:30:00Z", 0ns},
      {"2031-03-01T09:30:00z", 0ns},
      {"2031-03-01T09:30:00 Z", 0ns},
      {"2031-03-01T09:30:00\t Z \n", 0ns},
      {"2031-03-01T09:30:00UTC", 0ns},
      {"2031-03-01T09:30:00 utc ", 0ns},
      {"2031-03-01T09:30:00 uTc", 0ns},
      {"2031-03-01T09:30:00+00:00", 0ns},
      {"2031-03-01T09:30:00-00:00", 0ns},
      {"2031-03-01T15:00:00+05:30", 0ns},
      {"2031-03-01T15:00:00 +05:30", 0ns},
      {"2031-03-01T04:30:00-05:00", 0ns},
      {"2031-03-02T09:29:00+23:59", 0ns},
      {"2031-02-28T09:31:00-23:59", 0ns},
      {"2031-03-01T09:30:00.120Z", 120ms},
      {"2031-03-01T09:30:00.1Z", 100ms},
      {"2031-03-01T09:30:00.123456789Z", 123456789ns},
      {"2031-03-01T09:30:00.1234567891Z", 123456789ns},
      {"2031-03-01T15:00:00.250+05:30", 250ms},
  };
  for (const Case& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error();
    EXPECT_EQ(*t, base_time() + c.past) << c.text;
  }
}

TEST(Timestamp, OffsetIsConvertedToUtcAndNotKept) {
  auto t = parse_rfc3339("2031-03-01T15:00:00+05:30");
  ASSERT_TRUE(t);
  EXPECT_EQ(format_rfc3339(*t), "2031-03-01T09:30:00Z");
  auto across_midnight = parse_rfc3339("2031-01-01T01:00:00+02:00");
  ASSERT_TRUE(across_midnight);
  // 01:00 at +02:00 is 23:00 UTC on the day before, and that rolls the year back too.
  EXPECT_EQ(format_rfc3339(*across_midnight), "2030-12-31T23:00:00Z");
}

TEST(Timestamp, RefusesTextsThatAreNotADateAndTime) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Input that stops where more is required is a premature end. A wrong shape is invalid
  // characters: no seconds, a one-digit month, a dot with no digits before the zone, an offset
  // without a colon, or a leading blank. Anything after the zone is trailing input. Out of range
  // covers field values past their limits, a 24-hour offset, and 60 minutes or seconds.
  const Case cases[] = {
      {"", "premature end of input"},
      {"2031-03-01", "premature end of input"},
      {"2031-03-01T09:30:00", "premature end of input"},
      {"2031-03-01T09:30:00.", "premature end of input"},
      {"2031-03-01T09:30Z", "input contains invalid characters"},
      {"2031-03-01X09:30:00Z", "input contains invalid characters"},
      {"2031-3-01T09:30:00Z", "input contains invalid characters"},
      {"2031-03-01T09:30:00.Z", "input contains invalid characters"},
      {"2031-03-01T09:30:00+0530", "input contains invalid characters"},
      {"2031-03-01T09:30:00 GMT", "input contains invalid characters"},
      {"yesterday", "input contains invalid characters"},
      {" 2031-03-01T09:30:00Z", "input contains invalid characters"},
      {"2031-03-01T09:30:00Z x", "trailing input"},
      {"2031-03-01T09:30:00ZZ", "trailing input"},
      {"2031-03-01T09:30:00+24:00", "input is out of range"},
      {"2031-03-01T09:30:00-24:00", "input is out of range"},
      {"2031-03-01T09:30:00+05:60", "input is out of range"},
      {"2031-13-01T09:30:00Z", "input is out of range"},
      {"2031-02-29T09:30:00Z", "input is out of range"},
      {"2031-03-00T09:30:00Z", "input is out of range"},
      {"2031-03-01T24:00:00Z", "input is out of range"},
      {"2031-03-01T09:60:00Z", "input is out of range"},
      {"2031-03-01T09:30:60Z", "input is out of range"},
      // Beyond the nanosecond count's few centuries around 1970.
      {"1600-01-01T00:00:00Z", "input is out of range"},
      {"9999-12-31T23:59:59Z", "input is out of range"},
  };
  for (const Case& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error(), c.message) << c.text;
  }
}

TEST(Timestamp, EveryWrittenFormReadsBack) {
  // Includes the epoch itself, one nanosecond past a whole day and the last nanosecond of a day;
  // each is written both ways and must read back to the same instant.
  const Timestamp times[] = {
      base_time(),
      base_time() + 120ms,
      base_time() + 123456us,
      base_time() + 123456789ns,
      Timestamp{std::chrono::sys_days{std::chrono::year{1970} / 1 / 1}},
      Timestamp{std::chrono::sys_days{std::chrono::year{1700} / 1 / 1}} + 1ns,
      Timestamp{std::chrono::sys_days{std::chrono::year{2261} / 12 / 31}} + 23h + 59min + 59s + 999999999ns,
  };
  for (Timestamp t : times) {
    for (const std::string& text : {format_rfc3339(t), format_rfc3339_offset(t)}) {
      auto back = parse_rfc3339(text);
      ASSERT_TRUE(back) << text << ": " << back.error();
      EXPECT_EQ(*back, t) << text;
    }
  }
}

TEST(Timestamp, NowComesFromTheInstalledClock) {
  const Timestamp before = now_utc();
  {
    // The installed clock serves now_utc only while the ScopedClock lives. Once it is gone the
    // real clock returns, so the later reading is not before the first one and differs from the
    // installed time.
    ScopedClock clock([] { return base_time(); });
    EXPECT_EQ(now_utc(), base_time());
  }
  const Timestamp after = now_utc();
  EXPECT_LE(before, after);
  EXPECT_NE(after, base_time());
}

}  // namespace
}  // namespace tavrenok::models
