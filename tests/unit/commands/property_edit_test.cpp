/*
 * Tests set_property and remove_property, which edit a JSON configuration by a colon-separated key
 * path. set_property creates missing object levels and refuses to pass through a non-object. It
 * also refuses a result nested deeper than models::kMaxJsonDepth, and leaves the document
 * untouched whenever it refuses. The member edited is the one flatten_json shows under that path:
 * a member whose own name holds the colons wins, and a top-level object under the empty name is
 * seen through. remove_property reports whether anything went.
 */
#include "commands/property_edit.hpp"

#include <gtest/gtest.h>

#include "base/json_depth.hpp"
#include "models/flatten.hpp"
#include "models/json_io.hpp"

namespace tavrenok::commands {
namespace {

using nlohmann::json;

struct SetCase {
  const char* label;
  const char* document;
  const char* key_path;
  const char* value;
  const char* expected;  // the document after the edit, or nullptr when refused
  // Success cases leave error empty; only refused cases compare it.
  const char* error = "";
};

class SetProperty : public testing::TestWithParam<SetCase> {};

TEST_P(SetProperty, ChangesOnlyTheNamedMember) {
  const auto& c = GetParam();
  auto document = json::parse(c.document);
  const auto before = document;
  auto set = set_property(document, c.key_path, json::parse(c.value));
  if (c.expected == nullptr) {
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error(), c.error);
    // A refused edit must leave the document equal to its copy from before, not half-built.
    EXPECT_EQ(document, before);
  } else {
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(document, json::parse(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetProperty,
    testing::Values(
        SetCase{"replaces_a_deep_leaf", R"({"db":{"port":1,"host":"h"}})", "db:port", "8080",
                R"({"db":{"port":8080,"host":"h"}})"},
        SetCase{"keeps_empty_objects", R"({"a":1,"empty":{},"b":{"c":{}}})", "a", "2",
                R"({"a":2,"empty":{},"b":{"c":{}}})"},
        SetCase{"member_name_with_colon_stays_one_member", R"({"a:b":1,"a":{"x":0}})", "a:b", "2",
                R"({"a:b":2,"a":{"x":0}})"},
        SetCase{"shadowed_duplicate_path_sets_the_visible_one", R"({"a":{"b":1},"a:b":2})", "a:b", "3",
                R"({"a":{"b":1},"a:b":3})"},
        SetCase{"creates_missing_levels", R"({"a":1})", "x:y:z", "true", R"({"a":1,"x":{"y":{"z":true}}})"},
        SetCase{"extends_an_existing_object", R"({"x":{"k":1}})", "x:y", R"("v")",
                R"({"x":{"k":1,"y":"v"}})"},
        SetCase{"object_member_replaced_whole", R"({"db":{"host":"h"}})", "db", "5", R"({"db":5})"},
        SetCase{"empty_object_replaced", R"({"db":{}})", "db", "[1]", R"({"db":[1]})"},
        SetCase{"whole_array_replaced", R"({"servers":[1,2]})", "servers", "[3]", R"({"servers":[3]})"},
        SetCase{"empty_key_path_is_the_empty_member", R"({})", "", "1", R"({"":1})"},
        SetCase{"top_level_empty_key_object_is_transparent", R"({"":{"a":1}})", "a", "2", R"({"":{"a":2}})"},
        SetCase{"empty_parts_kept", R"({})", "a::b", "1", R"({"a":{"":{"b":1}}})"},
        SetCase{"array_element_refused", R"({"servers":[1,2]})", "servers:1", "3", nullptr,
                "property 'servers:1' cannot be set: 'servers' holds a value that is not an object"},
        SetCase{"through_a_deeper_scalar_refused", R"({"a":{"b":"s"}})", "a:b:c", "3", nullptr,
                "property 'a:b:c' cannot be set: 'a:b' holds a value that is not an object"},
        SetCase{"document_not_an_object_refused", R"([1,2])", "a", "3", nullptr,
                "the configuration is not a JSON object, so it has no property 'a'"}),
    [](const testing::TestParamInfo<SetCase>& param_info) { return std::string(param_info.param.label); });

// deep_path starts with one "a" and gains kMaxJsonDepth minus 1 more, so it has kMaxJsonDepth
// parts in all.
TEST(SetProperty, RefusesANestingThatCouldNotBeReadBack) {
  auto document = json::object();
  std::string deep_path = "a";
  for (std::size_t i = 1; i < models::kMaxJsonDepth; ++i) deep_path += ":a";
  // 127 levels of objects around a scalar: the deepest document the reader takes.
  ASSERT_TRUE(set_property(document, deep_path, json(1)).ok());
  // A scalar at the end of 127 parts gives 127 object levels, and parse_json reads the dumped text
  // back.
  EXPECT_EQ(base::nesting_depth(document), models::kMaxJsonDepth);
  ASSERT_TRUE(models::parse_json(models::dump_compact(document)).ok());

  auto refused = json::object();
  // An array as the value adds one level more, 128, which is refused before anything is written.
  auto too_deep = set_property(refused, deep_path, json::array({1}));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error(),
            "property '" + deep_path + "' would nest the configuration deeper than 127 levels");
  EXPECT_EQ(refused, json::object());

  const std::string million_colons(1'000'000, ':');
  // A million colons split into 1,000,001 empty parts, far beyond the depth limit.
  EXPECT_FALSE(set_property(refused, million_colons, json(1)).ok());
}

// A value from the page may nest far deeper than a stack holds frames; measuring it must not
// recurse.
TEST(SetProperty, RefusesAValueNestedFarTooDeep) {
  json value = 1;
  for (int i = 0; i < 1'000'000; ++i) {
    json wrapper = json::array();
    wrapper.push_back(std::move(value));
    value = std::move(wrapper);
  }
  auto document = json::object();
  // The million-level value is moved in, and its depth must be measured without recursion before
  // it is refused.
  auto refused = set_property(document, "a", std::move(value));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "property 'a' would nest the configuration deeper than 127 levels");
  EXPECT_EQ(document, json::object());
}

TEST(SetProperty, ReplacedLeafIsWhatFlatteningShows) {
  // The document holds a nested a.b, a literal "a:b" and an empty-named object around c. Setting a
  // path must change exactly the entry flattening lists under it.
  auto document = json::parse(R"({"a":{"b":1},"a:b":2,"":{"c":3}})");
  for (const char* path : {"a:b", "c"}) {
    ASSERT_TRUE(set_property(document, path, json("new")).ok());
    EXPECT_EQ(models::flatten_json(document)[path], json("new")) << path;
  }
}

struct RemoveCase {
  const char* label;
  const char* document;
  const char* key_path;
  const char* expected;  // nullptr: nothing removed
};

class RemoveProperty : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveProperty, RemovesTheMemberAndWhatIsBelowIt) {
  const auto& c = GetParam();
  auto document = json::parse(c.document);
  const auto before = document;
  // The result says whether any member went; false means the document is unchanged.
  const bool removed = remove_property(document, c.key_path);
  if (c.expected == nullptr) {
    EXPECT_FALSE(removed);
    EXPECT_EQ(document, before);
  } else {
    EXPECT_TRUE(removed);
    EXPECT_EQ(document, json::parse(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveProperty,
    testing::Values(
        RemoveCase{"subtree_goes_siblings_stay", R"({"db":{"host":1,"port":2},"dbx":3,"db2":{"host":4}})",
                   "db", R"({"dbx":3,"db2":{"host":4}})"},
        RemoveCase{"deep_leaf", R"({"db":{"host":1,"port":2},"e":{}})", "db:port",
                   R"({"db":{"host":1},"e":{}})"},
        RemoveCase{"last_property_leaves_empty_parent", R"({"a":{"b":1}})", "a:b", R"({"a":{}})"},
        RemoveCase{"empty_object_member", R"({"a":{},"b":1})", "a", R"({"b":1})"},
        RemoveCase{"colon_member_name", R"({"a:b":1,"a":{"b":2,"c":3}})", "a:b", R"({"a":{"c":3}})"},
        RemoveCase{"case_counts", R"({"DB":1})", "db", nullptr},
        RemoveCase{"absent", R"({"a":1})", "a:b", nullptr},
        RemoveCase{"not_an_object", R"([1])", "0", nullptr}),
    [](const testing::TestParamInfo<RemoveCase>& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace tavrenok::commands
