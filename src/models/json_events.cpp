#include "models/json_events.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/secret_wipe.hpp"

namespace tavrenok::models::detail {

namespace {

// Walks the text and leaves, in `mark`, how far the JSON lexer has read: the place of a
// record-level fault that the lexer itself does not report.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** mark) : at_(at), mark_(mark) {}

  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    ++at_;
    *mark_ = at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  // C++20 derives != from it.
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  const char** mark_;
};

// nlohmann's message without its "[json.exception.…] " tag and "parse error at line L,
// column C: " prefix; the position is reported separately.
std::string strip_position_prefix(std::string_view what) {
  if (what.starts_with('[')) {
    const auto tag_end = what.find("] ");
    if (tag_end != std::string_view::npos) what.remove_prefix(tag_end + 2);
  }
  if (what.starts_with("parse error")) {
    const auto colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  return std::string(what);
}

void replace_first(std::string& text, std::string_view from, std::string_view to) {
  if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

class EventRecorder {
 public:
  using json = nlohmann::json;

  EventRecorder(const char* begin, std::size_t max_depth, const Capture& capture)
      : begin_(begin), mark_(begin), max_depth_(max_depth), capture_(capture) {}

  const char** mark() { return &mark_; }
  // Bytes of the text the lexer has read.
  std::size_t offset() const { return static_cast<std::size_t>(mark_ - begin_); }
  std::vector<JsonEvent> take() { return std::move(events_); }
  bool failed() const { return !events_.empty() && events_.back().kind == EventKind::Error; }

  bool null() {
    return scalar(EventKind::Null, nullptr, [](JsonEvent&) {});
  }
  bool boolean(bool value) {
    return scalar(EventKind::Boolean, value, [&](JsonEvent& event) { event.boolean = value; });
  }
  bool number_integer(json::number_integer_t value) {
    return scalar(EventKind::Integer, value, [&](JsonEvent& event) { event.integer_value = value; });
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar(EventKind::Unsigned, value, [&](JsonEvent& event) { event.unsigned_value = value; });
  }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return scalar(EventKind::Float, value, [&](JsonEvent& event) { event.float_value = value; });
  }
  bool string(json::string_t& value) {
    if (passing_) return true;
    if (building()) {
      *slot() = std::move(value);
      return true;
    }
    count_top_value(depth_);
    push(EventKind::String).text = std::move(value);
    return true;
  }
  bool binary(json::binary_t&) { return true; }
  bool key(json::string_t& value) {
    if (passing_) return true;
    if (building()) {
      auto& members = *open_.back()->get_ptr<json::object_t*>();
      // Stored documents were written in key order, so a new key nearly always goes last and
      // needs no search. Otherwise operator[] keeps the last of repeated member names.
      if (members.empty() || members.rbegin()->first < value) {
        member_ = &members.emplace_hint(members.end(), std::move(value), nullptr)->second;
      } else {
        member_ = &members[std::move(value)];
      }
      return true;
    }
    if (depth_ == 1) top_key_ = value;
    push(EventKind::Key).text = std::move(value);
    return true;
  }
  bool start_object(std::size_t) { return open(EventKind::StartObject, json::value_t::object); }
  bool end_object() { return close(EventKind::EndObject); }
  bool start_array(std::size_t) { return open(EventKind::StartArray, json::value_t::array); }
  bool end_array() { return close(EventKind::EndArray); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    drop_capture();
    JsonEvent& event = push_at(EventKind::Error, position);
    event.text = strip_position_prefix(ex.what());
    if (read_nul()) replace_first(event.text, "unexpected end of input", "unexpected NUL byte");
    return false;
  }

  // The lexer takes a NUL byte outside a string for the end of the text: when the last byte it
  // read is one, reading stopped there however much text follows.
  bool read_nul() const { return mark_ > begin_ && mark_[-1] == '\0'; }

 private:
  JsonEvent& push_at(EventKind kind, std::size_t at) {
    JsonEvent& event = events_.emplace_back();
    event.kind = kind;
    event.offset = at;
    return event;
  }
  JsonEvent& push(EventKind kind) { return push_at(kind, offset()); }

  bool building() const { return !open_.empty(); }

  void drop_capture() {
    open_.clear();
    tree_ = nullptr;
    passing_ = false;
  }

  // Counts the values placed directly in the top-level container, for
  // Capture::unbuilt_position; `level` is the number of containers around the value.
  void count_top_value(std::size_t level) {
    if (level == 1) ++top_position_;
  }

  bool unbuilt() const {
    if (capture_.level != 1) return false;
    return top_is_array_ ? top_position_ == capture_.unbuilt_position
                         : !capture_.unbuilt_member.empty() && top_key_ == capture_.unbuilt_member;
  }

  // Where the next value inside the tree being built goes.
  json* slot() {
    json& container = *open_.back();
    if (container.is_array()) {
      auto& elements = *container.get_ptr<json::array_t*>();
      elements.emplace_back();
      return &elements.back();
    }
    return member_;
  }

  template <typename Value, typename Fill>
  bool scalar(EventKind kind, Value&& value, Fill&& fill) {
    if (passing_) return true;
    if (building()) {
      *slot() = std::forward<Value>(value);
      return true;
    }
    count_top_value(depth_);
    fill(push(kind));
    return true;
  }

  bool open(EventKind kind, json::value_t type) {
    const std::size_t level = depth_;
    if (++depth_ > max_depth_) {
      drop_capture();
      push(EventKind::Error).text = "recursion limit exceeded";
      return false;
    }
    if (passing_) return true;
    if (building()) {
      json* inner = slot();
      *inner = json(type);
      open_.push_back(inner);
      return true;
    }
    if (level == 0) top_is_array_ = type == json::value_t::array;
    if (level == capture_.level) {
      const bool pass = unbuilt();
      count_top_value(level);
      tree_ = json(type);
      tree_offset_ = offset();
      if (pass) {
        passing_ = true;
      } else {
        open_.push_back(&tree_);
      }
      return true;
    }
    count_top_value(level);
    push(kind);
    return true;
  }

  bool close(EventKind kind) {
    --depth_;
    if (passing_) {
      if (depth_ == capture_.level) {
        passing_ = false;
        push_at(EventKind::Value, tree_offset_).value = std::move(tree_);
      }
      return true;
    }
    if (!building()) {
      push(kind);
      return true;
    }
    open_.pop_back();
    if (!building()) push_at(EventKind::Value, tree_offset_).value = std::move(tree_);
    return true;
  }

  const char* begin_;
  const char* mark_;
  std::size_t max_depth_;
  const Capture& capture_;
  std::size_t depth_ = 0;
  std::vector<JsonEvent> events_;
  // Where in the top-level container reading is: its kind, its last key, how many values
  // it holds so far.
  bool top_is_array_ = false;
  std::string top_key_;
  std::size_t top_position_ = 0;
  // The tree of the container being captured, and its open containers, innermost last;
  // pointers stay valid because only the innermost container grows. While passing, the
  // captured container is read for its syntax only and `tree_` stays empty.
  json tree_;
  std::size_t tree_offset_ = 0;
  std::vector<json*> open_;
  json* member_ = nullptr;
  bool passing_ = false;
};

std::string number_text(double value) { return nlohmann::json(value).dump(); }

}  // namespace

std::vector<JsonEvent> record_events(std::string_view text, std::size_t max_depth, const Capture& capture) {
  EventRecorder recorder(text.data(), max_depth, capture);
  const char* end = text.data() + text.size();
  const bool ok = nlohmann::json::sax_parse(TrackingIterator(text.data(), recorder.mark()),
                                            TrackingIterator(end, recorder.mark()), &recorder);
  const bool failed = recorder.failed();
  const bool stopped_at_nul = recorder.read_nul();
  const std::size_t read = recorder.offset();
  std::vector<JsonEvent> events = recorder.take();
  if (!failed) {
    JsonEvent& last = events.emplace_back();
    last.offset = text.size();
    if (ok && stopped_at_nul) {
      // The value ended before a NUL byte: the text goes on beyond what the value holds.
      last.kind = EventKind::Error;
      last.offset = read;
      last.text = "trailing characters";
    } else {
      last.kind = ok ? EventKind::End : EventKind::Error;
      if (!ok) last.text = "unexpected end of input";
    }
  }
  return events;
}

std::string describe(const JsonEvent& event) {
  switch (event.kind) {
    case EventKind::Null:
      return "null";
    case EventKind::Boolean:
      return event.boolean ? "boolean `true`" : "boolean `false`";
    case EventKind::Unsigned:
      return "integer `" + std::to_string(event.unsigned_value) + "`";
    case EventKind::Integer:
      // The lexer gives "-0" as a signed zero integer; it is a floating-point minus zero.
      if (event.integer_value == 0) return "floating point `-0.0`";
      return "integer `" + std::to_string(event.integer_value) + "`";
    case EventKind::Float:
      return "floating point `" + number_text(event.float_value) + "`";
    case EventKind::String:
      return "string " + json_string(event.text);
    case EventKind::StartObject:
      return "map";
    case EventKind::StartArray:
      return "sequence";
    case EventKind::Value:
      return event.value.is_object() ? "map" : "sequence";
    case EventKind::Key:
    case EventKind::EndObject:
    case EventKind::EndArray:
    case EventKind::Error:
    case EventKind::End:
      break;
  }
  return "unexpected input";
}

EventCursor::~EventCursor() {
  for (JsonEvent& event : events_) base::wipe(event.text);
}

JsonError EventCursor::error_at(const JsonEvent& event, std::string message) const {
  JsonError error;
  error.message = std::move(message);
  const std::size_t offset = std::min(event.offset, text_.size());
  if (offset == 0) return error;
  // The place of the last byte read; a line break read last still belongs to its own line.
  const std::string_view before = text_.substr(0, offset - 1);
  const std::size_t newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  error.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  error.column = offset - line_start;
  return error;
}

Status<JsonError> read_value(EventCursor& cursor, nlohmann::json& out) {
  JsonEvent& event = cursor.next();
  switch (event.kind) {
    case EventKind::Value:
      out = std::move(event.value);
      return Unit{};
    case EventKind::Null:
      out = nullptr;
      return Unit{};
    case EventKind::Boolean:
      out = event.boolean;
      return Unit{};
    case EventKind::Unsigned:
      out = event.unsigned_value;
      return Unit{};
    case EventKind::Integer:
      out = event.integer_value;
      return Unit{};
    case EventKind::Float:
      out = event.float_value;
      return Unit{};
    case EventKind::String:
      out = event.text;
      return Unit{};
    case EventKind::StartObject:
      out = nlohmann::json::object();
      for (;;) {
        const JsonEvent& key = cursor.next();
        if (key.kind == EventKind::EndObject) return Unit{};
        if (key.kind != EventKind::Key) return Err{cursor.error_at(key, key.text)};
        // Assigning through operator[] keeps the last of repeated member names.
        auto status = read_value(cursor, out[key.text]);
        if (!status) return status;
      }
    case EventKind::StartArray:
      out = nlohmann::json::array();
      for (;;) {
        if (cursor.peek().kind == EventKind::EndArray) {
          cursor.next();
          return Unit{};
        }
        out.push_back(nullptr);
        auto status = read_value(cursor, out.back());
        if (!status) return status;
      }
    case EventKind::Error:
      return Err{cursor.error_at(event, event.text)};
    case EventKind::Key:
    case EventKind::EndObject:
    case EventKind::EndArray:
    case EventKind::End:
      break;
  }
  return Err{cursor.error_at(event, "expected value")};
}

Status<JsonError> skip_value(EventCursor& cursor) {
  std::size_t depth = 0;
  do {
    const JsonEvent& event = cursor.next();
    switch (event.kind) {
      case EventKind::StartObject:
      case EventKind::StartArray:
        ++depth;
        break;
      case EventKind::EndObject:
      case EventKind::EndArray:
        if (depth == 0) return Err{cursor.error_at(event, "expected value")};
        --depth;
        break;
      case EventKind::Error:
        return Err{cursor.error_at(event, event.text)};
      case EventKind::End:
        return Err{cursor.error_at(event, "expected value")};
      default:
        break;
    }
  } while (depth > 0);
  return Unit{};
}

Status<JsonError> expect_end(EventCursor& cursor) {
  const JsonEvent& event = cursor.next();
  if (event.kind == EventKind::End) return Unit{};
  return Err{cursor.error_at(event, event.kind == EventKind::Error ? event.text : "trailing characters")};
}

}  // namespace tavrenok::models::detail
