#include "models/flatten.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(flatten_json(parsed(R"({"a":{"b":1,"c":[1,{}]},"e":null})")).size(), 3u);
  EXPECT_EQ(flatten_json(parsed(R"({"a":{"b":1},"a:b":2})")).size(), 1u);
}

}  // namespace
}  // namespace tavrenok::models
