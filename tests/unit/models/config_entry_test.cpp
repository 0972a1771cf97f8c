/*
 * Tests ConfigEntry. from_json keeps project, environment and document as given, fills flattened
 * by joining nested object keys with ':', and stamps stored_at then updated_at from the clock.
 * write_compact and read_config_entry round-trip entries in object form with a fixed member order
 * and sorted document members, and also accept a positional six-element array form. Reads report
 * errors in fixed wording, and with EntryParts can skip one document while checking input as
 * strictly as a full read. Nesting is limited to kMaxJsonDepth counted from each document's own
 * root.
 */
#include "models/config_entry.hpp"

#include <gtest/gtest.h>

#include <string>

#include "models/flatten.hpp"
#include "models/json_io.hpp"
#include "unit/models/models_test_support.hpp"

using namespace std::chrono_literals;

namespace tavrenok::models {
namespace {

using testing::base_time;
using testing::parsed;

TEST(ConfigEntryFromJson, KeepsNamesAndDocumentAndFlattensIt) {
  const nlohmann::json document = parsed(R"({"db":{"host":"h","port":5432},"flags":[1,2]})");
  // The leading space in the environment survives, so names are not trimmed. Nested objects become
  // colon-joined keys, while arrays are kept whole as values.
  const ConfigEntry entry = ConfigEntry::from_json("Shop", " production", document);
  EXPECT_EQ(entry.project, "Shop");
  EXPECT_EQ(entry.environment, " production");
  EXPECT_EQ(entry.data, document);
  EXPECT_EQ(entry.flattened, parsed(R"({"db:host":"h","db:port":5432,"flags":[1,2]})"));
}

TEST(ConfigEntryFromJson, ReadsTheClockTwiceStoredFirst) {
  int readings = 0;
  // The replacement clock returns base_time plus 1 s, then plus 2 s, so the stored values show
  // which field took which reading.
  ScopedClock clock([&readings] { return base_time() + std::chrono::seconds(++readings); });
  const ConfigEntry entry = ConfigEntry::from_json("p", "e", nlohmann::json::object());
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(entry.stored_at, base_time() + 1s);
  EXPECT_EQ(entry.updated_at, base_time() + 2s);
}

TEST(ConfigEntryFromJson, StoredAtIsNeverLaterThanUpdatedAtOnTheSystemClock) {
  for (int i = 0; i < 100; ++i) {
    // nullptr gives a null document. On the real clock the first reading, stored_at, must never
    // come after updated_at.
    const ConfigEntry entry = ConfigEntry::from_json("p", "e", nullptr);
    ASSERT_LE(entry.stored_at, entry.updated_at);
  }
}

TEST(ConfigEntryFromJson, DocumentsThatAreNotObjectsAreKeptWithAnEmptyMap) {
  for (const char* document : {"[1,{\"a\":2}]", "\"text\"", "3.25", "true", "null"}) {
    const ConfigEntry entry = ConfigEntry::from_json("p", "e", parsed(document));
    EXPECT_EQ(dump_compact(entry.data), document);
    // Non-object documents are kept verbatim in data, and flattened is an empty object rather than
    // null.
    EXPECT_TRUE(entry.flattened.is_object() && entry.flattened.empty()) << document;
  }
}

TEST(ConfigEntryJson, CompactFormSortsDocumentMembers) {
  ConfigEntry entry = ConfigEntry::from_json("shop", "dev", parsed(R"({"b":{"y":1,"x":2},"a":"\u0001"})"));
  entry.stored_at = base_time();
  entry.updated_at = base_time() + 250ms;
  EXPECT_EQ(write_compact(entry),
            R"({"project":"shop","environment":"dev","data":{"a":"\u0001","b":{"x":2,"y":1}},)"
            R"("flattened":{"a":"\u0001","b:x":2,"b:y":1},)"
            R"("stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:00.250Z"})");
}

TEST(ConfigEntryJson, RoundTripsEveryKindOfDocument) {
  for (const char* document : {R"({"b":1,"a":2})", "null", "42", "-7", "1.5", "[1,[2,{\"z\":0,\"a\":1}]]",
                               R"("s")", "{}", R"({"n":{"":{"":null}},"x:y":[{}]})"}) {
    ConfigEntry entry = ConfigEntry::from_json("Shop", "Dev", parsed(document));
    // These offsets differ by one nanosecond, so equality after reading back needs the written
    // times to keep nanosecond precision.
    entry.stored_at = base_time() + 123456789ns;
    entry.updated_at = base_time() + 123456790ns;
    auto back = read_config_entry(write_compact(entry));
    ASSERT_TRUE(back) << document << ": " << back.error().located();
    // Comparing the rewritten text as well shows that reading adds nothing that would change the
    // next write.
    EXPECT_EQ(*back, entry) << document;
    EXPECT_EQ(write_compact(*back), write_compact(entry)) << document;
  }
}

TEST(ConfigEntryJson, MembersTypedBAReadBackAFirst) {
  const std::string text =
      R"({"project":"p","environment":"e","data":{"b":1,"a":2},"flattened":{"b":1,"a":2},)"
      R"("stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:00Z"})";
  auto entry = read_config_entry(text);
  ASSERT_TRUE(entry) << entry.error().located();
  // The document keeps its keys sorted, so "a" comes first although the text lists "b" first.
  EXPECT_EQ(entry->data.begin().key(), "a");
  EXPECT_EQ(dump_compact(entry->data), R"({"a":2,"b":1})");
}

TEST(ConfigEntryJson, FlattenedKeepsTheLastOfRepeatedMembers) {
  const std::string text = R"({"project":"p","environment":"e","data":{},"flattened":{"k":1,"k":[2]},)"
                           R"("stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:00Z"})";
  auto entry = read_config_entry(text);
  ASSERT_TRUE(entry) << entry.error().located();
  // Repeated members inside a document keep the last value, unlike repeated entry fields, which
  // the Errors test refuses.
  EXPECT_EQ(entry->flattened, parsed(R"({"k":[2]})"));
}

TEST(ConfigEntryJson, ArrayFormReads) {
  // Positional order is project, environment, data, flattened, stored_at, updated_at.
  auto entry = read_config_entry(R"(["p","e",[1],{"a":1},"2031-03-01T09:30:00Z","2031-03-01T09:30:01Z"])");
  ASSERT_TRUE(entry) << entry.error().located();
  EXPECT_EQ(entry->data, parsed("[1]"));
  EXPECT_EQ(entry->updated_at, base_time() + 1s);
}

TEST(ConfigEntryJson, Errors) {
  const std::string times = R"("stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:00Z")";
  struct Case {
    std::string text;
    std::string message;
  };
  // Each case pins the exact message. A null data still counts as present, and a flattened that is
  // not an object is refused. The array form needs exactly six elements. Anything after the value,
  // even after a NUL byte, counts as trailing. A flattened member holding kMaxJsonDepth arrays
  // sits one level too deep below the flattened object.
  const Case cases[] = {
      {R"({"project":"p","environment":"e","flattened":{},)" + times + "}", "missing field `data`"},
      {R"({"project":"p","environment":"e","data":null,)" + times + "}", "missing field `flattened`"},
      {R"({"project":"p","environment":"e","data":1,"data":1,"flattened":{},)" + times + "}",
       "duplicate field `data`"},
      {R"({"project":"p","environment":"e","data":1,"flattened":[],)" + times + "}",
       "invalid type: sequence, expected a map"},
      {R"({"project":"p","environment":"e","data":1,"flattened":null,)" + times + "}",
       "invalid type: null, expected a map"},
      {R"({"project":1})", "invalid type: integer `1`, expected a string"},
      {R"(["p","e",null,{},"2031-03-01T09:30:00Z"])",
       "invalid length 5, expected struct ConfigEntry with 6 elements"},
      {R"(["p","e",null,{},"2031-03-01T09:30:00Z","2031-03-01T09:30:00Z",1])", "trailing characters"},
      {std::string(R"(["p","e",null,{},"2031-03-01T09:30:00Z","2031-03-01T09:30:00Z"])") + '\0' + "[]",
       "trailing characters"},
      {"42", "invalid type: integer `42`, expected struct ConfigEntry"},
      {R"({"project":"p","environment":"e","data":1,"flattened":{"a":[1,}},)" + times + "}",
       "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {R"({"project":"p","environment":"e","data":{},"flattened":{"a":)" + std::string(kMaxJsonDepth, '[') +
           std::string(kMaxJsonDepth, ']') + "}," + times + "}",
       "recursion limit exceeded"},
      {R"(["p","e",null,[],"2031-03-01T09:30:00Z","2031-03-01T09:30:00Z"])",
       "invalid type: sequence, expected a map"},
  };
  // An entry read without one of its documents is checked exactly as a whole one.
  for (const EntryParts parts : {EntryParts::All, EntryParts::WithoutFlattened, EntryParts::WithoutData}) {
    for (const Case& c : cases) {
      // Skipping a document must not skip its checks, so every part selection must give the same
      // error as a full read.
      auto entry = read_config_entry(c.text, parts);
      ASSERT_FALSE(entry) << c.text;
      EXPECT_EQ(entry.error().message, c.message) << c.text;
      EXPECT_EQ(entry.error(), read_config_entry(c.text).error()) << c.text;
    }
  }
}

TEST(ConfigEntryJson, PartialReadsLeaveOutOnlyTheirDocument) {
  // The first text puts flattened first and adds an unknown "extra" member whose fields are also
  // named flattened and data; the second text is the array form. Both must read, without the
  // nested names being taken for entry fields.
  const std::string texts[] = {
      R"({"flattened":{"a:b":1},"extra":{"flattened":[],"data":[]},"project":"p","environment":"e",)"
      R"("data":{"a":{"b":1}},"stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:01Z"})",
      R"(["p","e",{"a":{"b":1}},{"a:b":1},"2031-03-01T09:30:00Z","2031-03-01T09:30:01Z"])",
  };
  for (const std::string& text : texts) {
    auto whole = read_config_entry(text);
    ASSERT_TRUE(whole) << whole.error().located();
    EXPECT_EQ(whole->data, parsed(R"({"a":{"b":1}})")) << text;
    EXPECT_EQ(whole->flattened, parsed(R"({"a:b":1})")) << text;

    auto without_map = read_config_entry(text, EntryParts::WithoutFlattened);
    ASSERT_TRUE(without_map) << without_map.error().located();
    // The skipped document reads as an empty object, and restoring it from the full read must give
    // an equal entry, so nothing else differs.
    EXPECT_EQ(without_map->flattened, nlohmann::json::object()) << text;
    without_map->flattened = whole->flattened;
    EXPECT_EQ(*without_map, *whole) << text;

    auto without_data = read_config_entry(text, EntryParts::WithoutData);
    ASSERT_TRUE(without_data) << without_data.error().located();
    EXPECT_EQ(without_data->data, nlohmann::json::object()) << text;
    without_data->data = whole->data;
    EXPECT_EQ(*without_data, *whole) << text;
  }
}

// The deepest documents that parse_json accepts, in both kinds of nesting.
std::vector<std::string> deepest_documents() {
  // kMaxJsonDepth objects, each holding the next under "k", ending in 1.
  std::string objects;
  for (std::size_t i = 0; i < kMaxJsonDepth; ++i) objects += "{\"k\":";
  objects += '1';
  objects.append(kMaxJsonDepth, '}');
  // One object plus kMaxJsonDepth - 1 arrays makes kMaxJsonDepth levels in all, mixing both kinds
  // of nesting.
  std::string mixed = "{\"a\":";
  for (std::size_t i = 1; i < kMaxJsonDepth; ++i) mixed += "[";
  mixed.append(kMaxJsonDepth - 1, ']');
  mixed += '}';
  return {objects, std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), mixed};
}

TEST(ConfigEntryJson, DeepestAcceptedDocumentReadsBackFromItsEntry) {
  for (const std::string& text : deepest_documents()) {
    auto document = parse_json(text);
    ASSERT_TRUE(document) << document.error().located();
    const ConfigEntry entry = ConfigEntry::from_json("p", "e", *document);
    // Data at the maximum depth sits one level deeper inside the entry text, yet it must still
    // read back.
    auto back = read_config_entry(write_compact(entry));
    ASSERT_TRUE(back) << back.error().located();
    EXPECT_EQ(*back, entry);
    EXPECT_EQ(dump_compact(back->data), text);
  }
}

TEST(ConfigEntryJson, EntryNestedBeyondItsDocumentLimitIsRefused) {
  // One level past the limit, refused both alone by parse_json and as an entry's data.
  const std::string too_deep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  ASSERT_FALSE(parse_json(too_deep));
  const std::string text = R"({"project":"p","environment":"e","data":)" + too_deep +
                           R"(,"flattened":{},)"
                           R"("stored_at":"2031-03-01T09:30:00Z","updated_at":"2031-03-01T09:30:00Z"})";
  auto entry = read_config_entry(text);
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace tavrenok::models
