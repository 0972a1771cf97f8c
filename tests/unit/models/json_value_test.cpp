/*
 * Checks the module's JSON reader and writers. parse_json turns text into nlohmann::json or into
 * an error carrying a message, a line and a column, which located() joins into one text.
 * json_string and dump_compact write text back. The tests pin how repeated keys, number kinds,
 * trailing bytes including NUL, nesting depth and error positions are handled, and which
 * characters the writers escape.
 */
#include <gtest/gtest.h>

#include <string>

#include "models/json_io.hpp"

namespace tavrenok::models {
namespace {

using namespace std::string_literals;

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJson, ObjectsKeepMembersInByteOrderAndTheLastRepeatedValue) {
  // In byte order "B" comes before "a" and "b", and the two-byte "é" after them. The third "a"
  // replaces both earlier values.
  auto value = parse_json(R"({"b":1,"a":2,"B":3,"\u00e9":4,"a":{"x":1},"a":5})");
  ASSERT_TRUE(value) << value.error().located();
  EXPECT_EQ(dump_compact(*value), R"({"B":3,"a":5,"b":1,"é":4})");

  // A repeated key replaces the whole earlier object; members are not merged, so z and y vanish.
  auto nested = parse_json(R"({"k":{"z":1,"y":2},"k":{"x":3}})");
  ASSERT_TRUE(nested);
  EXPECT_EQ(dump_compact(*nested), R"({"k":{"x":3}})");
}

TEST(ParseJson, NumbersAreUnsignedSignedOrFloatingAsTheTextAllows) {
  // 2^64 - 1 still fits an unsigned integer and INT64_MIN a signed one. 2^64 fits neither and
  // becomes floating-point, like 1e3, whose exponent makes it floating even though its value is
  // whole.
  auto value =
      parse_json("[0,18446744073709551615,-9223372036854775808,-1,1.5,1e3,18446744073709551616,-0.0]");
  ASSERT_TRUE(value);
  const nlohmann::json& v = *value;
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_EQ(v[1].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(v[2].is_number_integer() && !v[2].is_number_unsigned());
  EXPECT_EQ(v[2].get<std::int64_t>(), INT64_MIN);
  EXPECT_EQ(v[3].get<std::int64_t>(), -1);
  EXPECT_TRUE(v[4].is_number_float());
  EXPECT_TRUE(v[5].is_number_float());
  EXPECT_TRUE(v[6].is_number_float());
  // Floating-point numbers must read back to the same 64-bit value.
  auto again = parse_json(dump_compact(v));
  ASSERT_TRUE(again);
  // Indexes 4 to 7 are the floating-point entries. The sign check covers -0.0, which compares
  // equal to 0.0 and so would pass the loop even if its sign were lost.
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ((*again)[i].get<double>(), v[i].get<double>()) << i;
  EXPECT_TRUE(std::signbit((*again)[7].get<double>()));
}

TEST(ParseJson, AcceptsExactlyOneValueWithWhiteSpaceAround) {
  for (const char* text : {" {\"a\":1} ", "\n\t{\"a\":1}\r\n", "null", " \"s\" ", "[]", "-2"}) {
    EXPECT_TRUE(parse_json(text)) << text;
  }
}

TEST(ParseJson, ReportsTheFirstFaultWithItsPosition) {
  struct Case {
    const char* text;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"", 1, 0},
      {"   ", 1, 3},
      {"{\"a\":1}{\"b\":2}", 1, 8},
      {"1 2", 1, 3},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", 3, 7},
      {"{\"a\":tru}", 1, 9},
      {"{\"a\":\"unclosed}", 1, 15},
      {"{a:1}", 1, 2},
      {"[1,]", 1, 4},
      {"{\"a\":\"line\nbreak\"}", 1, 11},
      {"[\"\xFF\"]", 1, 3},
      {"[\"\\ud800\"]", 1, 9},
  };
  for (const Case& c : cases) {
    auto value = parse_json(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_FALSE(value.error().message.empty()) << c.text;
    EXPECT_EQ(value.error().line, c.line) << c.text << ": " << value.error().located();
    EXPECT_EQ(value.error().column, c.column) << c.text << ": " << value.error().located();
  }
}

TEST(ParseJson, NothingButWhiteSpaceMayFollowTheValue) {
  struct Case {
    std::string text;
    const char* located;
  };
  const Case cases[] = {
      // The lexer would take a NUL byte for the end of the text and stop there.
      {"{\"a\":1}\0{\"b\":2}"s, "trailing characters at line 1 column 8"},
      {"{\"a\":1}\0"s, "trailing characters at line 1 column 8"},
      {"{\"a\":1} \r\n\t\0 "s, "trailing characters at line 2 column 2"},
      {"5\0abc"s, "trailing characters at line 1 column 2"},
      {"\0"s,
       "syntax error while parsing value - unexpected NUL byte; expected '[', '{', or a literal at line 1 "
       "column 1"},
      {"[1,\0]"s,
       "syntax error while parsing value - unexpected NUL byte; expected '[', '{', or a literal at line 1 "
       "column 4"},
      {"{\"a\":1 \0}"s,
       "syntax error while parsing object - unexpected NUL byte; expected '}' at line 1 column 8"},
      {"\"a\0b\""s,
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to "
       "\\u0000; last read: '\"a<U+0000>' at line 1 column 3"},
      // A second value, other bytes, and white space that JSON does not count as such.
      {"{\"a\":1}{\"b\":2}",
       "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 8"},
      {"{\"a\":1} x",
       "syntax error while parsing value - invalid literal; last read: '1} x'; expected end of input at line "
       "1 column 9"},
      {"{\"a\":1}\f",
       "syntax error while parsing value - invalid literal; last read: '1}<U+000C>'; expected end of input "
       "at line 1 column 8"},
  };
  for (const Case& c : cases) {
    auto value = parse_json(c.text);
    ASSERT_FALSE(value) << c.located;
    EXPECT_EQ(value.error().located(), c.located);
  }
  // The end of the text itself still reads as the end.
  auto value = parse_json("{\"a\":1} \r\n\t");
  ASSERT_TRUE(value) << value.error().located();
  EXPECT_EQ(dump_compact(*value), R"({"a":1})");
}

TEST(ParseJson, MessagesCarryNoLibraryTagOrSecondPosition) {
  // Each text fails in a different part of the parse: a missing colon, an overflowing number alone
  // and inside an array, and a bad escape. No message may hold the library's exception tag or the
  // word "line", since located() appends the position once.
  for (const char* text : {"{\"a\" 1}", "1e400", "[-1e400]", "\"\\x\""}) {
    auto value = parse_json(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message.find("json.exception"), std::string::npos) << value.error().message;
    EXPECT_EQ(value.error().message.find("line"), std::string::npos) << value.error().message;
  }
  auto overflow = parse_json("[1e400]");
  ASSERT_FALSE(overflow);
  // The column is 6, the last digit of 1e400, not its first.
  EXPECT_EQ(overflow.error().located(), "number overflow parsing '1e400' at line 1 column 6");
}

TEST(ParseJson, LocatedMessageEndsWithLineAndColumn) {
  auto value = parse_json("{\n  \"a\": 1,\n  \"b\" 2\n}");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().located(), value.error().message + " at line 3 column 7");
}

TEST(ParseJson, NestingBeyond127LevelsIsRefused) {
  // kMaxJsonDepth levels read. One more fails at column 128, the bracket that opens level 128.
  EXPECT_TRUE(parse_json(nested_arrays(kMaxJsonDepth)));
  auto too_deep = parse_json(nested_arrays(kMaxJsonDepth + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().located(), "recursion limit exceeded at line 1 column 128");

  std::string objects;
  // Nested objects count toward the same limit as arrays.
  for (std::size_t i = 0; i < kMaxJsonDepth + 1; ++i) objects += "{\"k\":";
  objects += '1';
  objects.append(kMaxJsonDepth + 1, '}');
  auto objects_too_deep = parse_json(objects);
  ASSERT_FALSE(objects_too_deep);
  EXPECT_EQ(objects_too_deep.error().message, "recursion limit exceeded");
}

TEST(JsonString, EscapesOnlyQuoteBackslashAndControlCharacters) {
  using namespace std::string_view_literals;
  const std::string_view text = "q\"b\\s/\x01\x1f\x7f\b\t\n\f\r\0z\xC3\xA9\xE2\x80\x94"sv;
  EXPECT_EQ(json_string(text),
            "\"q\\\"b\\\\s/\\u0001\\u001f\x7f\\b\\t\\n\\f\\r\\u0000z\xC3\xA9\xE2\x80\x94\"");
}

TEST(DumpCompact, WritesNoWhiteSpace) {
  // Keys come out sorted and all white space outside strings is dropped, while the space inside "x
  // y" stays.
  auto value = parse_json(R"( { "b" : [ 1 , { "c" : null } ] , "a" : "x y" } )");
  ASSERT_TRUE(value);
  EXPECT_EQ(dump_compact(*value), R"({"a":"x y","b":[1,{"c":null}]})");
}

}  // namespace
}  // namespace tavrenok::models
