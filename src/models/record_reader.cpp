/*
 * Reads the stored records from JSON text through the event cursor. read_whole records all of the
 * text's events first. read_record then walks those events using the field tables: the object form
 * matches keys against field names, and the array form takes fields by position. read_field sends
 * each field to the read_into overload for its type, and nested records and vectors recurse
 * through the same overloads. Every failure becomes a JsonError placed at the event where it
 * arose.
 */
#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "models/json_events.hpp"
#include "models/json_io.hpp"
#include "models/record_fields.hpp"

namespace tavrenok::models {

namespace {

using detail::EventCursor;
using detail::EventKind;
using detail::JsonEvent;
using Status = tavrenok::Status<JsonError>;

Status fail(const EventCursor& cursor, const JsonEvent& at, std::string message) {
  return Err{cursor.error_at(at, std::move(message))};
}

// An Error event carries the reader's own message; anything else is the wrong kind of value.
Status wrong_value(const EventCursor& cursor, const JsonEvent& found, std::string_view expected) {
  // An Error event means the read already stopped there, so the reader's own description is kept
  // rather than reported as a type mismatch.
  if (found.kind == EventKind::Error) return fail(cursor, found, found.text);
  return fail(cursor, found,
              "invalid type: " + detail::describe(found) + ", expected " + std::string(expected));
}

Status read_into(EventCursor& cursor, std::string& out) {
  // The reference stays valid because the cursor only moves its index and never changes its
  // vector.
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::String) return wrong_value(cursor, event, "a string");
  out = event.text;
  return Unit{};
}

Status read_into(EventCursor& cursor, Timestamp& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::String) {
    return wrong_value(cursor, event, "an RFC 3339 formatted date and time string");
  }
  // The parser's own message is reported as is, placed at the string.
  auto parsed = parse_rfc3339(event.text);
  if (!parsed) return fail(cursor, event, std::move(parsed).error());
  out = *parsed;
  return Unit{};
}

Status read_into(EventCursor& cursor, std::uint64_t& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind == EventKind::Unsigned) {
    out = event.unsigned_value;
    return Unit{};
  }
  // Any negative number is an invalid value for u64; minus zero (an Integer event holding 0) falls
  // through to the invalid type message instead.
  if (event.kind == EventKind::Integer && event.integer_value != 0) {
    return fail(cursor, event, "invalid value: " + detail::describe(event) + ", expected u64");
  }
  return wrong_value(cursor, event, "u64");
}

constexpr std::string_view kUnknownRoleTail = ", expected one of `admin`, `editor`, `viewer`, `developer`";

Status role_from_name(const EventCursor& cursor, const JsonEvent& event, Role& out) {
  auto role = role_from_json_word(event.text);
  if (!role)
    return fail(cursor, event, "unknown variant `" + event.text + "`" + std::string(kUnknownRoleTail));
  out = *role;
  return Unit{};
}

// A role is its JSON word, or an object whose single member is named by the word and is null.
Status read_into(EventCursor& cursor, Role& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind == EventKind::String) return role_from_name(cursor, event, out);
  if (event.kind == EventKind::Error) return fail(cursor, event, event.text);
  // Any other kind, such as a number or an array, gets the bare "expected value" message rather
  // than an invalid type one.
  if (event.kind != EventKind::StartObject) return fail(cursor, event, "expected value");

  constexpr std::string_view kOneMember = "invalid role object, expected exactly one member";
  const JsonEvent& key = cursor.next();
  if (key.kind == EventKind::Error) return fail(cursor, key, key.text);
  if (key.kind != EventKind::Key) return fail(cursor, key, std::string(kOneMember));
  // For example, {"admin":null} reads as Admin, {"admin":1} fails at the 1 expecting null, and
  // {"admin":null,"x":null} fails at the second key with kOneMember.
  if (auto status = role_from_name(cursor, key, out); !status) return status;
  const JsonEvent& value = cursor.next();
  if (value.kind != EventKind::Null) return wrong_value(cursor, value, "null");
  const JsonEvent& close = cursor.next();
  if (close.kind == EventKind::Error) return fail(cursor, close, close.text);
  if (close.kind != EventKind::EndObject) return fail(cursor, close, std::string(kOneMember));
  return Unit{};
}

Status read_document(EventCursor& cursor, nlohmann::json& out) { return detail::read_value(cursor, out); }

Status read_flattened(EventCursor& cursor, nlohmann::json& out) {
  const JsonEvent& event = cursor.peek();
  // Peeking decides without consuming a built map. Anything else is consumed so the error points
  // at it. An unbuilt flattened member arrives as an empty object and passes.
  if (event.kind != EventKind::Value || !event.value.is_object()) {
    return wrong_value(cursor, cursor.next(), "a map");
  }
  return detail::read_value(cursor, out);
}

// The overloads for records and for vectors call read_record and each other, so read_record is
// declared before them.
template <detail::StoredRecord Record>
Status read_record(EventCursor& cursor, Record& out);

template <detail::StoredRecord Record>
Status read_into(EventCursor& cursor, Record& out) {
  return read_record(cursor, out);
}

template <typename T>
Status read_into(EventCursor& cursor, std::vector<T>& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::StartArray) return wrong_value(cursor, event, "a sequence");
  out.clear();
  // Each read_into consumes exactly one element. An Error or End event is not EndArray, so the
  // next element read fails on it, and the loop always ends.
  while (cursor.peek().kind != EventKind::EndArray) {
    if (auto status = read_into(cursor, out.emplace_back()); !status) return status;
  }
  cursor.next();
  return Unit{};
}

// The field at `index` of `out`; of the entry's two documents, the flattened one must be a map.
template <typename Record>
Status read_field(EventCursor& cursor, Record& out, std::size_t index) {
  // visit_field turns the runtime index into the matching entry of the compile-time field tuple.
  return detail::visit_field<Record>(index, [&](const auto& field) {
    using Value = typename std::remove_cvref_t<decltype(field)>::value_type;
    if constexpr (std::is_same_v<Value, nlohmann::json>) {
      if (detail::is_field(field, &ConfigEntry::flattened)) return read_flattened(cursor, out.*field.member);
      return read_document(cursor, out.*field.member);
    } else {
      return read_into(cursor, out.*field.member);
    }
  });
}

// Reads a record in object form (keys in any order, unknown keys skipped) or array form
// (the field values in order).
template <detail::StoredRecord Record>
Status read_record(EventCursor& cursor, Record& out) {
  using Fields = detail::RecordFields<Record>;
  constexpr auto& names = detail::kFieldNames<Record>;
  constexpr std::size_t count = names.size();
  // For the manifest, six fields with object_only 1 leave five in the array form, so
  // members_counter is read from the object form only.
  constexpr std::size_t array_count = count - Fields::object_only;  // the fields of the array form
  const JsonEvent& start = cursor.next();

  if (start.kind == EventKind::StartObject) {
    std::array<bool, count> seen{};
    for (;;) {
      const JsonEvent& key = cursor.next();
      if (key.kind == EventKind::EndObject) {
        for (std::size_t i = 0; i < count; ++i) {
          // Only fields of the array form are required, and with last_optional the last of those
          // is excused too. A manifest object may therefore lack vault_key (index 4) and
          // members_counter (index 5).
          if (!seen[i] && i < array_count && !(Fields::last_optional && i + 1 == array_count)) {
            return fail(cursor, key, "missing field `" + std::string(names[i]) + "`");
          }
        }
        return Unit{};
      }
      // Anything other than a key or the object's end is reported with the event's text, which for
      // an Error event is the reader's description.
      if (key.kind != EventKind::Key) return fail(cursor, key, key.text);
      const auto index =
          static_cast<std::size_t>(std::find(names.begin(), names.end(), key.text) - names.begin());
      // Unknown keys are passed over with their whole value, nested containers included.
      if (index == count) {
        if (auto status = detail::skip_value(cursor); !status) return status;
        continue;
      }
      // A repeated known key is refused here, whereas parse_json keeps the last value.
      if (seen[index]) return fail(cursor, key, "duplicate field `" + key.text + "`");
      seen[index] = true;
      if (auto status = read_field(cursor, out, index); !status) return status;
    }
  }

  if (start.kind == EventKind::StartArray) {
    std::size_t found = 0;
    for (;; ++found) {
      const JsonEvent& event = cursor.peek();
      if (event.kind == EventKind::EndArray) break;
      if (event.kind == EventKind::Error) return fail(cursor, event, event.text);
      // One value more than the array form holds fails at that value; a sixth element of a
      // manifest array fails here.
      if (found == array_count) return fail(cursor, event, "trailing characters");
      if (auto status = read_field(cursor, out, found); !status) return status;
    }
    const JsonEvent& end = cursor.next();
    // For example, a manifest array of four elements is accepted with vault_key left as the record
    // default-constructs it, while three elements fail with "invalid length 3, expected struct
    // VaultManifest with 5 elements".
    if (found < array_count && !(Fields::last_optional && found + 1 == array_count)) {
      return fail(cursor, end,
                  "invalid length " + std::to_string(found) + ", expected struct " +
                      std::string(Fields::name) + " with " + std::to_string(array_count) + " elements");
    }
    return Unit{};
  }

  // A start that is neither an object nor an array gets the invalid type message naming the
  // record, or the Error event's own text.
  return wrong_value(cursor, start, "struct " + std::string(Fields::name));
}

template <typename Record>
Result<Record, JsonError> read_whole(std::string_view text, std::size_t max_depth,
                                     const detail::Capture& capture) {
  EventCursor cursor(text, detail::record_events(text, max_depth, capture));
  Record record;
  if (auto status = read_record(cursor, record); !status) return pass_up(status);
  // A complete record followed by anything but white space fails here.
  if (auto status = detail::expect_end(cursor); !status) return pass_up(status);
  return record;
}

}  // namespace

Result<VaultManifest, JsonError> read_vault_manifest(std::string_view text) {
  // No level is captured, so every token of the manifest is its own event and nested records are
  // read field by field.
  return read_whole<VaultManifest>(text, kMaxJsonDepth, {});
}

Result<ConfigEntry, JsonError> read_config_entry(std::string_view text, EntryParts parts) {
  // The entry's own brace adds a level above the document it holds. The entry's fields are
  // scalars except its two documents, which are built whole where they are read.
  detail::Capture capture{1, {}, detail::kNoCapture};
  using detail::field_index;
  using detail::field_name;
  // The unbuilt member is named by key for the object form and by index 3 for the array form, so
  // neither form builds it.
  if (parts == EntryParts::WithoutFlattened) {
    capture = {1, field_name(&ConfigEntry::flattened), field_index(&ConfigEntry::flattened)};
  }
  // With data unbuilt, the data member reads as an empty container of its kind; its array position
  // is index 2.
  if (parts == EntryParts::WithoutData)
    capture = {1, field_name(&ConfigEntry::data), field_index(&ConfigEntry::data)};
  return read_whole<ConfigEntry>(text, kMaxJsonDepth + 1, capture);
}

}  // namespace tavrenok::models
