/*
 * Checks flatten_json, which turns a JSON object into a single-level object whose keys are
 * colon-joined paths. It opens nested objects and keeps arrays and scalars as leaves. Fixed cases
 * pin down empty objects, empty keys, non-ASCII keys and large numbers. A random test compares
 * flatten_json with the plain recursive walk flatten_plainly, on objects built from keys chosen so
 * that the order of keys and the order of paths differ.
 */
#include "models/flatten.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "models/json_io.hpp"
#include "unit/models/models_test_support.hpp"

namespace tavrenok::models {
namespace {

using testing::parsed;

TEST(Flatten, KeyPathsOfTypicalDocuments) {
  struct Case {
    const char* document;
    const char* flattened;
  };
  // {"a":{"b":1},"a:b":2} gives 2 in either written order, because parsed objects iterate in
  // sorted key order: "a" is walked before "a:b", and the later path wins. An empty key adds no
  // segment at top level, but below a named key it still adds a colon, as in "x:".
  const Case cases[] = {
      {R"({"a":{"b":1,"c":[1,{"d":2}]},"e":null})", R"({"a:b":1,"a:c":[1,{"d":2}],"e":null})"},
      {R"({"a":{}})", R"({})"},
      {R"({})", R"({})"},
      {R"({"a":{},"b":false})", R"({"b":false})"},
      {R"({"a":{"b":1},"a:b":2})", R"({"a:b":2})"},
      {R"({"a:b":2,"a":{"b":1}})", R"({"a:b":2})"},
      {R"({"":{"a":1}})", R"({"a":1})"},
      {R"({"":5})", R"({"":5})"},
      {R"({"x":{"":1}})", R"({"x:":1})"},
      {R"({"x":{"":{"b":1}}})", R"({"x::b":1})"},
      {R"({"my key":{"v1.2":"x","\u00e9t\u00e9":true}})", R"({"my key:v1.2":"x","my key:été":true})"},
      {R"({"a":{"b":{"c":{"d":"deep"}}},"z":[]})", R"({"a:b:c:d":"deep","z":[]})"},
      {R"({"n":1.5,"i":-3,"u":18446744073709551615})", R"({"i":-3,"n":1.5,"u":18446744073709551615})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flatten_json(parsed(c.document)), parsed(c.flattened)) << c.document;
  }
}

// With no prefix, a non-object yields an empty object, even an array holding objects. With a
// prefix, as in PrefixNamesTheValue, a scalar is stored under that prefix.
TEST(Flatten, DocumentThatIsNotAnObjectFlattensToNothing) {
  for (const char* document : {"[1,2]", R"("text")", "42", "true", "null", "[{\"a\":1}]"}) {
    const nlohmann::json flattened = flatten_json(parsed(document));
    EXPECT_TRUE(flattened.is_object()) << document;
    EXPECT_TRUE(flattened.empty()) << document;
  }
}

TEST(Flatten, PrefixNamesTheValue) {
  EXPECT_EQ(flatten_json(nlohmann::json(7), "a:b"), parsed(R"({"a:b":7})"));
  EXPECT_EQ(flatten_json(parsed(R"({"c":1})"), "a"), parsed(R"({"a:c":1})"));
}

TEST(Flatten, CountsProperties) {
  // The array [1,{}] is one leaf, so the first document gives a:b, a:c and e. In the second
  // document the two paths collapse to one key.
  EXPECT_EQ(flatten_json(parsed(R"({"a":{"b":1,"c":[1,{}]},"e":null})")).size(), 3u);
  EXPECT_EQ(flatten_json(parsed(R"({"a":{"b":1},"a:b":2})")).size(), 1u);
}

// The rule as plainly as it can be put: walk in key order, a later path replacing an earlier one.
void flatten_plainly(const nlohmann::json& value, const std::string& path, nlohmann::json& out) {
  // nlohmann::json objects iterate in sorted byte order, so this walk visits keys in the order
  // that produces the later-wins result flatten_json must match.
  for (const auto& [key, member] : value.items()) {
    // An empty path means no prefix, so a top-level empty key yields a path with no colon at all.
    const std::string below = path.empty() ? key : path + ":" + key;
    if (member.is_object()) {
      flatten_plainly(member, below, out);
    } else {
      out[below] = member;
    }
  }
}

// Keys that begin one another, hold the separator, sort around it ('-' and '0' before ':', 'a' and
// 'é' after) or are empty: where the order of keys and the order of paths part.
nlohmann::json random_object(std::mt19937& random, int depth) {
  static const char* const kKeys[] = {"",  "a",  "a0", "a-", "a:",     "a:b",
                                      ":", ":a", "a~", "b",  "\u00e9", "a\u00e9"};
  nlohmann::json object = nlohmann::json::object();
  const int members = std::uniform_int_distribution<int>(0, 5)(random);
  for (int i = 0; i < members; ++i) {
    // Each key is drawn from the table and passed through the module's JSON reader. A key drawn
    // twice overwrites the earlier member, so an object may hold fewer members than were drawn.
    const std::string key =
        parsed(std::string("\"") + kKeys[random() % std::size(kKeys)] + "\"").get<std::string>();
    // Starting from depth 3, objects nest at most four levels; every other member is an integer
    // from 0 to 99.
    if (depth > 0 && random() % 2 == 0) {
      object[key] = random_object(random, depth - 1);
    } else {
      object[key] = static_cast<int>(random() % 100);
    }
  }
  return object;
}

TEST(Flatten, KeysThatBeginOneAnotherOrHoldTheSeparatorFlattenAsThePlainWalkDoes) {
  const unsigned seed = std::random_device{}();
  std::cout << "flatten seed " << seed << std::endl;  // to replay a failure
  std::mt19937 random(seed);
  for (int round = 0; round < 3000; ++round) {
    const nlohmann::json document = random_object(random, 3);
    // The prefix "p" checks that a nonempty prefix is joined to each path the same way as a key.
    for (const std::string prefix : {"", "p"}) {
      nlohmann::json expected = nlohmann::json::object();
      flatten_plainly(document, prefix, expected);
      ASSERT_EQ(flatten_json(document, prefix), expected)
          << "seed " << seed << ", prefix '" << prefix << "': " << document.dump();
    }
  }
}

}  // namespace
}  // namespace tavrenok::models
