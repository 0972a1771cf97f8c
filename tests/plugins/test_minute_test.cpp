/*
 * Checks that test_minute_plugin accepts only a whole number of milliseconds from 1 to 60000. It
 * turns that number into a page script, with no commands, that defines a frozen test setting on
 * window.
 */
#include "shell/plugins/test_minute.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell::plugins {
namespace {

TEST(TestMinute, DefinesTheMinuteForThePageBeforeItsScriptsRun) {
  const std::optional<Plugin> plugin = test_minute_plugin("250");
  ASSERT_TRUE(plugin.has_value());
  EXPECT_TRUE(plugin->commands.empty());
  EXPECT_EQ(plugin->page_script,
            "Object.defineProperty(window, '__TAVRENOK_TEST__', { value: Object.freeze({ autoLockMinuteMs: "
            "250 }) });");
  EXPECT_TRUE(test_minute_plugin("1").has_value());
  EXPECT_TRUE(test_minute_plugin("60000").has_value());
}

class TestMinuteRefuses : public testing::TestWithParam<const char*> {};

// Anything else would reach the page's script text or make the lock slower than the product's.
TEST_P(TestMinuteRefuses, TextThatIsNotAShortWholeNumber) {
  EXPECT_FALSE(test_minute_plugin(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Texts, TestMinuteRefuses,
                         testing::Values("", "0", "-5", "60001", "250ms", " 250", "2.5", "1e3", "99999999999",
                                         "250); alert(1"));

}  // namespace
}  // namespace tavrenok::shell::plugins
