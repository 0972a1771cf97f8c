/*
 * Checks that nesting_depth counts one level per array or object, and that a scalar is 0. It also
 * checks that a tree nested a million levels deep is measured without running out of stack.
 */
#include "base/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrenok::base {
namespace {

TEST(NestingDepth, CountsArraysAndObjects) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  const Case cases[] = {{"1", 0},
                        {"null", 0},
                        {"[]", 1},
                        {"{}", 1},
                        {"[[]]", 2},
                        {R"({"a":[1,{"b":{}}],"c":2})", 4},
                        {std::string(127, '[') + std::string(127, ']'), 127}};
  for (const Case& c : cases) {
    EXPECT_EQ(nesting_depth(nlohmann::json::parse(c.text)), c.depth) << c.text;
  }
}

TEST(NestingDepth, MeasuresATreeDeeperThanAStackHoldsFrames) {
  nlohmann::json built = 1;
  // Each level is moved into its wrapper, so building the million-level tree copies nothing.
  for (int i = 0; i < 1'000'000; ++i) {
    nlohmann::json wrapper = nlohmann::json::object();
    wrapper["k"] = std::move(built);
    built = std::move(wrapper);
  }
  EXPECT_EQ(nesting_depth(built), 1'000'000u);
}

}  // namespace
}  // namespace tavrenok::base
