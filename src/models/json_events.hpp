#pragma once

// Internal to the models module: a JSON text as the sequence of its parse events, so that
// the record readers see keys in text order, repeated keys and where each one stood. Objects
// and arrays opened at a chosen nesting level come as one event holding their built tree:
// free documents need no record checks inside, and building them at once costs one pass.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/json_io.hpp"

namespace tavrenok::models::detail {

enum class EventKind {
  Null,
  Boolean,
  Unsigned,
  Integer,  // negative, or minus zero
  Float,
  String,
  Key,
  StartObject,
  EndObject,
  StartArray,
  EndArray,
  Value,  // a whole object or array opened at the capture level; `value` holds it
  Error,  // the reader's own fault; `text` holds its description
  End,    // the whole text was one value followed by white space only
};

// clang-tidy 14 takes nlohmann::json's move constructor, noexcept itself, for one that may throw.
struct JsonEvent {  // NOLINT(bugprone-exception-escape)
  EventKind kind = EventKind::End;
  std::size_t offset = 0;  // bytes of the text read when the event was reported
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t integer_value = 0;
  double float_value = 0.0;
  std::string text;  // string, key or error description
  nlohmann::json value;
};

// No nesting level is captured: every token is its own event.
inline constexpr std::size_t kNoCapture = static_cast<std::size_t>(-1);

// Which objects and arrays come whole as one Value event: those opened at nesting `level`
// (0: the text's own value). At level 1 one member of the top-level object, or one element
// of the top-level array, may be named as unbuilt: it is read for its syntax and depth only,
// and its Value is an empty container of its kind.
struct Capture {
  std::size_t level = kNoCapture;
  std::string_view unbuilt_member;
  std::size_t unbuilt_position = kNoCapture;
};

// Reads `text` into events. Nesting deeper than `max_depth` stops the read with an Error
// event, as does any syntax error; the last event is End or Error. A captured object or
// array is one Value event, built as read_value would build it, placed where its opening
// bracket was read.
std::vector<JsonEvent> record_events(std::string_view text, std::size_t max_depth,
                                     const Capture& capture = {});

// "null", "boolean `true`", "integer `-1`", "floating point `1.5`", "string \"x\"", "map",
// "sequence": what a value was, for "invalid type" messages.
std::string describe(const JsonEvent& event);

class EventCursor {
 public:
  EventCursor(std::string_view text, std::vector<JsonEvent> events)
      : text_(text), events_(std::move(events)) {}
  // A manifest's strings include the vault key; the copies held here are wiped.
  ~EventCursor();
  EventCursor(const EventCursor&) = delete;
  EventCursor& operator=(const EventCursor&) = delete;

  const JsonEvent& peek() const { return events_[index_]; }
  // Mutable so that a Value event's tree can be moved out rather than copied.
  JsonEvent& next() { return events_[index_ < events_.size() - 1 ? index_++ : index_]; }

  // An error reported at the place of `event`.
  JsonError error_at(const JsonEvent& event, std::string message) const;

 private:
  std::string_view text_;
  std::vector<JsonEvent> events_;
  std::size_t index_ = 0;
};

// Reads one whole value from the cursor as a JSON tree.
Status<JsonError> read_value(EventCursor& cursor, nlohmann::json& out);

// Passes over one whole value.
Status<JsonError> skip_value(EventCursor& cursor);

// Succeeds when nothing but white space followed the value.
Status<JsonError> expect_end(EventCursor& cursor);

}  // namespace tavrenok::models::detail
