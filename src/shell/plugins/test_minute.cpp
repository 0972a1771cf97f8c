/*
 * Turns a millisecond count into a plug-in whose page script defines a frozen, read-only
 * window.__TAVRENOK_TEST__ object that carries autoLockMinuteMs.
 */
#include "shell/plugins/test_minute.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

namespace tavrenok::shell::plugins {

namespace {

constexpr int kLongestMinuteMs = 60000;

}  // namespace

std::optional<Plugin> test_minute_plugin(std::string_view text) {
  int milliseconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, milliseconds);
  // from_chars accepts only decimal digits after an optional minus sign, and stop != end refuses
  // trailing text: "250" gives 250, while " 250", "250ms", "0" and "60001" give none.
  if (text.empty() || error != std::errc() || stop != end || milliseconds < 1 ||
      milliseconds > kLongestMinuteMs) {
    return std::nullopt;
  }
  Plugin plugin;
  plugin.name = "test-minute";
  plugin.page_script =
      "Object.defineProperty(window, '__TAVRENOK_TEST__', { value: Object.freeze({ autoLockMinuteMs: " +
      std::to_string(milliseconds) + " }) });";
  return plugin;
}

std::optional<Plugin> test_minute_from_environment() {
  const char* text = std::getenv("TAVRENOK_TEST_AUTO_LOCK_MINUTE_MS");
  return text != nullptr ? test_minute_plugin(text) : std::nullopt;
}

}  // namespace tavrenok::shell::plugins
