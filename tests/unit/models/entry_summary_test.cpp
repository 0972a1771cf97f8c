/*
 * Checks read_entry_summary against read_config_entry. The summary reads only the project, the
 * environment, the number of flattened keys and both timestamps of a stored configuration entry,
 * while read_config_entry reads the whole entry. Each test feeds the same text to both readers, or
 * to the summary alone. The texts include entries written by the entry writer in object form,
 * hand-built array forms, entries whose data is any kind of JSON value, and a long list of valid
 * and broken texts. The summary must agree with the full reader on which texts are entries and,
 * where both succeed, on project and key count.
 */
#include "models/entry_summary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/json_io.hpp"

namespace tavrenok::models {
namespace {

TEST(EntrySummaryTest, MatchesTheEntryAsWrittenInBothForms) {
  // entry.flattened is built from this data, so both texts below carry the same three flattened
  // keys.
  auto entry = ConfigEntry::from_json("Web", "Production",
                                      nlohmann::json::parse(R"({"a":{"b":1,"c":[1,2]},"d":"x"})"));
  const std::string object_form = write_compact(entry);
  // The array form lists the fields in the order project, environment, data, flattened, stored_at,
  // updated_at. The flattened map and both times are taken from the entry, so both texts describe
  // one entry.
  const std::string array_form = R"(["Web","Production",{"a":{"b":1,"c":[1,2]},"d":"x"},)" +
                                 dump_compact(entry.flattened) + ",\"" + format_rfc3339(entry.stored_at) +
                                 "\",\"" + format_rfc3339(entry.updated_at) + "\"]";
  for (const auto& text : {object_form, array_form}) {
    const auto summary = read_entry_summary(text);
    ASSERT_TRUE(summary) << text;
    const auto full = read_config_entry(text);
    ASSERT_TRUE(full) << text;
    // The expected summary is built field by field from the full reader's result, so any field the
    // summary reads differently shows up here and not only in the count.
    EXPECT_EQ(*summary, (EntrySummary{full->project, full->environment, full->flattened.size(),
                                      full->stored_at, full->updated_at}))
        << text;
    EXPECT_EQ(summary->property_count, 3u);  // a.b, a.c (an array is one leaf) and d
  }
}

TEST(EntrySummaryTest, AnyDocumentIsSteppedOver) {
  // Each data value is a different JSON kind, including an array that holds an object. Since
  // flattened is always {} here, the count must stay 0 whatever the data holds.
  for (const char* data : {R"("text")", "12", "null", "[1,{\"k\":[]}]", "{}"}) {
    const std::string text =
        std::string(R"({"project":"P","environment":"e","data":)") + data +
        R"(,"flattened":{},"stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z"})";
    const auto summary = read_entry_summary(text);
    ASSERT_TRUE(summary) << data;
    EXPECT_EQ(summary->property_count, 0u);
    // Both sides pass through format_rfc3339, so the timestamps are compared as written text.
    EXPECT_EQ(format_rfc3339(summary->updated_at), format_rfc3339(*parse_rfc3339("2026-12-16T03:05:41Z")));
  }
}

TEST(EntrySummaryTest, WhatIsNoEntryGivesNothing) {
  const std::string times = R"("stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z")";
  // Each text breaks one rule: no closing brace, no data key, a number as project, an array as
  // flattened, an unreadable timestamp, a lone JSON string, and text after the closing brace.
  for (const std::string& text : {
           std::string("{\"project\":\"P\",\"environment\":\"e\",\"data\":1,\"flattened\":{},") +
               times,  // cut short
           std::string("{\"project\":\"P\",\"environment\":\"e\",\"flattened\":{},") + times +
               "}",  // no data
           std::string("{\"project\":1,\"environment\":\"e\",\"data\":1,\"flattened\":{},") + times + "}",
           std::string("{\"project\":\"P\",\"environment\":\"e\",\"data\":1,\"flattened\":[],") + times + "}",
           std::string("{\"project\":\"P\",\"environment\":\"e\",\"data\":1,\"flattened\":{},"
                       "\"stored_at\":\"yesterday\",\"updated_at\":\"2026-12-16T03:05:41Z\"}"),
           std::string("\"just text\""),
           std::string("{\"project\":\"P\",\"environment\":\"e\",\"data\":1,\"flattened\":{},") + times +
               "} x",
       }) {
    EXPECT_FALSE(read_entry_summary(text)) << text;
  }
}

// The summary steps over the documents without the library's parser, so it must refuse exactly the
// texts that the entry reader refuses: a listed configuration that then fails to open, or one
// left out that opens, would both mislead.
TEST(EntrySummaryTest, RefusesExactlyWhatTheEntryReaderRefuses) {
  // Depths on either side of the parser's nesting limit, once the entry's own brace is counted as
  // a level.
  const std::string nested_127 = std::string(127, '[') + std::string(127, ']');
  const std::string nested_128 = std::string(128, '[') + std::string(128, ']');
  // 400 digits is far beyond 64-bit range, so neither reader can hold this number as an integer.
  const std::string long_integer = std::string(400, '9');
  const std::string times = R"("stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z")";
  // Keys are in byte order, as the writer emits them; only the data value changes from text to
  // text.
  const auto with_data = [&](const std::string& data) {
    return R"({"data":)" + data + R"(,"environment":"e","flattened":{"k":1},"project":"P",)" + times + "}";
  };
  // Values inside flattened are stepped over too, and their nesting starts two levels down: the
  // entry's brace and the flattened object.
  const auto with_flattened_value = [&](const std::string& value) {
    return R"({"data":{},"environment":"e","flattened":{"k":)" + value + R"(},"project":"P",)" + times + "}";
  };
  std::vector<std::string> texts;
  // The list mixes valid and broken escapes, surrogates, raw control and non-ASCII bytes, and
  // number forms on both sides of the grammar. It also holds bad literals, misplaced commas and
  // colons, white space inside containers, and unclosed values.
  for (const std::string& data : std::vector<std::string>{
           R"("a\"b")",
           R"("\u00e9\n\t\/")",
           R"("\ud83d\ude00")",
           R"("\ud83d")",
           R"("\ude00")",
           R"("\ud83dx")",
           R"("\x")",
           R"("\u12")",
           "\"tab\there\"",
           "\"é ü\"",
           R"("\u0000")",
           "0",
           "-0",
           "01",
           "-",
           "1.",
           ".5",
           "1e",
           "1e+",
           "1.5e-3",
           "1e308",
           "1e309",
           "-1e999",
           "1e-999",
           long_integer,
           "1" + long_integer + "0",
           "tru",
           "true",
           "nul",
           "falsey",
           "[1,]",
           "[,1]",
           "{\"a\":}",
           "{\"a\" 1}",
           "{1:2}",
           "[1 2]",
           " [ 1 , { \"k\" : [ ] } ] ",
           nested_127,
           nested_128,
           "\"open",
           "[",
       }) {
    texts.push_back(with_data(data));
  }
  for (const std::string& value :
       {std::string("[1,{}]"), std::string("\"v\""), nested_127.substr(1, 252), nested_127}) {
    texts.push_back(with_flattened_value(value));
  }
  texts.push_back("\xEF\xBB\xBF" + with_data("1"));     // a byte order mark, as the library allows
  texts.push_back(" \r\n\t" + with_data("1") + " \n");  // white space around
  texts.push_back(with_data("1") + "x");                // text after the entry
  texts.push_back(with_data("\"\xC3\""));               // cut UTF-8
  texts.push_back(R"({"project":"P","project":"Q","environment":"e","data":1,"flattened":{},)" + times +
                  "}");  // a repeated part
  texts.push_back(R"({"extra":[1,{"x":2}],"project":"P","environment":"e","data":1,"flattened":{},)" + times +
                  "}");  // an unknown part
  for (const char* flattened : {R"({"k":1,"k":2})", R"({"b":1,"a":2,"b":3})", R"({"k":1,"\u006b":2})"}) {
    texts.push_back(R"({"data":{},"environment":"e","flattened":)" + std::string(flattened) +
                    R"(,"project":"P",)" + times + "}");  // one key twice counts once
  }
  // The array form with its six fields, with one extra element, and with one missing.
  texts.push_back(R"(["P","e",1,{},"2026-12-16T03:05:40Z","2026-12-16T03:05:41Z"])");
  texts.push_back(R"(["P","e",1,{},"2026-12-16T03:05:40Z","2026-12-16T03:05:41Z",7])");
  texts.push_back(R"(["P","e",1,{},"2026-12-16T03:05:40Z"])");
  // An escaped character in project checks that both readers decode it the same way, which the
  // project comparison below would catch.
  texts.push_back(R"({"project":"P\u00e9","environment":"e","data":1,"flattened":{},)" + times + "}");
  for (const auto& text : texts) {
    const auto summary = read_entry_summary(text);
    const auto full = read_config_entry(text);
    // Presence is compared for every text; the field checks below run only when both readers
    // succeed.
    EXPECT_EQ(summary.has_value(), static_cast<bool>(full)) << text;
    if (summary && full) {
      EXPECT_EQ(summary->project, full->project) << text;
      EXPECT_EQ(summary->property_count, full->flattened.size()) << text;
    }
  }
}

}  // namespace
}  // namespace tavrenok::models
