/*
 * Checks is_valid_utf8 against well-formed text at every range boundary, and against each kind of
 * malformed sequence. Some inputs place characters around 8- and 16-byte runs of ASCII.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace tavrenok::base {
namespace {

TEST(Utf8, AcceptsWellFormedText) {
  for (const std::string_view text : {
           std::string_view(""),
           std::string_view("plain ASCII"),
           std::string_view("\0", 1),
           std::string_view("\x7f"),
           std::string_view("\xC2\x80"),
           std::string_view("\xDF\xBF"),
           std::string_view("\xE0\xA0\x80"),
           std::string_view("\xED\x9F\xBF"),  // U+D7FF
           std::string_view("\xEE\x80\x80"),
           std::string_view("\xEF\xBF\xBF"),
           std::string_view("\xF0\x90\x80\x80"),
           std::string_view("\xF4\x8F\xBF\xBF"),                      // U+10FFFF
           std::string_view("1234567\xC3\xA4 then more ASCII text"),  // straddles an eight-byte run
           std::string_view("Gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x80\x94 \xF0\x9F\x94\x91"),
       }) {
    EXPECT_TRUE(is_valid_utf8(text)) << testing::PrintToString(text);
  }
}

TEST(Utf8, RefusesMalformedText) {
  const std::pair<std::string_view, const char*> cases[] = {
      {"\x80", "lone continuation byte"},
      {"\xBF", "lone continuation byte (last)"},
      {"\xC0\x80", "overlong NUL"},
      {"\xC1\xBF", "overlong two-byte form"},
      {"\xE0\x9F\xBF", "overlong three-byte form"},
      {"\xF0\x8F\xBF\xBF", "overlong four-byte form"},
      {"\xED\xA0\x80", "high surrogate"},
      {"\xED\xBF\xBF", "low surrogate"},
      {"\xF4\x90\x80\x80", "above U+10FFFF"},
      {"\xF5\x80\x80\x80", "lead byte F5"},
      {"\xFF", "byte FF"},
      {"\xC3", "truncated two-byte form"},
      {"\xE2\x80", "truncated three-byte form"},
      {"\xF0\x9F\x94", "truncated four-byte form"},
      {"caf\xE9", "Latin-1 text"},
      {"\xC3\x41", "ASCII where a continuation belongs"},
      {"\xE2\x80\x41", "ASCII as the last continuation"},
      {"ok \xC3", "truncated at the end of text"},
      {"eight ascii\x80", "bad byte after a run of ASCII"},
      {"abc\xFF and then a long ASCII text", "bad byte inside the first eight"},
      {"sixteen ascii by\xED\xA0\x80tes", "surrogate after two runs of ASCII"},
  };
  for (const auto& [text, why] : cases) EXPECT_FALSE(is_valid_utf8(text)) << why;
}

}  // namespace
}  // namespace tavrenok::base
