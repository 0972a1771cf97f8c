#pragma once

// Test build only: TAVRENOK_TEST_AUTO_LOCK_MINUTE_MS, a whole number of milliseconds from 1 to
// 60000, makes the page count each Auto-Lock minute as that long, so that an end-to-end test
// waits seconds, not minutes, for the idle lock. The page reads it from a frozen object the
// shell defines before any page script runs.

#include <optional>
#include <string_view>

#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

// The page script for a minute of `text` milliseconds; none when the text is not such a number.
std::optional<Plugin> test_minute_plugin(std::string_view text);

// From the environment variable; none when it is unset or not such a number.
std::optional<Plugin> test_minute_from_environment();

}  // namespace tavrenok::shell::plugins
