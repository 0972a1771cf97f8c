#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "models/json_events.hpp"
#include "models/json_io.hpp"

namespace tavrenok::models {

namespace {

// Text that is not valid UTF-8 can only come from code, never from a reader; it is written
// with replacement characters so that writing never fails.
constexpr auto kOnInvalidUtf8 = nlohmann::json::error_handler_t::replace;

}  // namespace

std::string JsonError::located() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Result<nlohmann::json, JsonError> parse_json(std::string_view text) {
  detail::EventCursor cursor(
      text, detail::record_events(text, kMaxJsonDepth, detail::Capture{0, {}, detail::kNoCapture}));
  nlohmann::json value;
  if (auto status = detail::read_value(cursor, value); !status) return pass_up(status);
  if (auto status = detail::expect_end(cursor); !status) return pass_up(status);
  return value;
}

std::string dump_compact(const nlohmann::json& value) { return value.dump(-1, ' ', false, kOnInvalidUtf8); }

std::string dump_compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, kOnInvalidUtf8);
}

std::string json_string(std::string_view text) { return dump_compact(nlohmann::json(text)); }

}  // namespace tavrenok::models
