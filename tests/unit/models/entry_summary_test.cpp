#include "models/entry_summary.hpp"

#include <gtest/gtest.h>

#include "models/json_io.hpp"

namespace tavrenok::models {
namespace {

TEST(EntrySummaryTest, MatchesTheEntryAsWrittenInBothForms) {
  auto entry = ConfigEntry::from_json("Web", "Production",
                                      nlohmann::json::parse(R"({"a":{"b":1,"c":[1,2]},"d":"x"})"));
  const std::string object_form = write_compact(entry);
  const std::string array_form = R"(["Web","Production",{"a":{"b":1,"c":[1,2]},"d":"x"},)" +
                                 dump_compact(entry.flattened) + ",\"" + format_rfc3339(entry.stored_at) +
                                 "\",\"" + format_rfc3339(entry.updated_at) + "\"]";
  for (const auto& text : {object_form, array_form}) {
    const auto summary = read_entry_summary(text);
    ASSERT_TRUE(summary) << text;
    const auto full = read_config_entry(text);
    ASSERT_TRUE(full) << text;
    EXPECT_EQ(*summary, (EntrySummary{full->project, full->environment, full->flattened.size(),
                                      full->stored_at, full->updated_at}))
        << text;
    EXPECT_EQ(summary->property_count, 3u);  // a.b, a.c (an array is one leaf) and d
  }
}

TEST(EntrySummaryTest, AnyDocumentIsSteppedOver) {
  for (const char* data : {R"("text")", "12", "null", "[1,{\"k\":[]}]", "{}"}) {
    const std::string text =
        std::string(R"({"project":"P","environment":"e","data":)") + data +
        R"(,"flattened":{},"stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z"})";
    const auto summary = read_entry_summary(text);
    ASSERT_TRUE(summary) << data;
    EXPECT_EQ(summary->property_count, 0u);
    EXPECT_EQ(format_rfc3339(summary->updated_at), format_rfc3339(*parse_rfc3339("2026-12-16T03:05:41Z")));
  }
}

TEST(EntrySummaryTest, WhatIsNoEntryGivesNothing) {
  const std::string times = R"("stored_at":"2026-12-16T03:05:40Z","updated_at":"2026-12-16T03:05:41Z")";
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

}  // namespace
}  // namespace tavrenok::models
