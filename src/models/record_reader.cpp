#include <array>
#include <cassert>
#include <span>
#include <string>

#include "models/json_events.hpp"
#include "models/json_io.hpp"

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
  if (found.kind == EventKind::Error) return fail(cursor, found, found.text);
  return fail(cursor, found,
              "invalid type: " + detail::describe(found) + ", expected " + std::string(expected));
}

Status read_text(EventCursor& cursor, std::string& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::String) return wrong_value(cursor, event, "a string");
  out = event.text;
  return Unit{};
}

Status read_timestamp(EventCursor& cursor, Timestamp& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::String) {
    return wrong_value(cursor, event, "an RFC 3339 formatted date and time string");
  }
  auto parsed = parse_rfc3339(event.text);
  if (!parsed) return fail(cursor, event, std::move(parsed).error());
  out = *parsed;
  return Unit{};
}

Status read_u64(EventCursor& cursor, std::uint64_t& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind == EventKind::Unsigned) {
    out = event.unsigned_value;
    return Unit{};
  }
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
Status read_role(EventCursor& cursor, Role& out) {
  const JsonEvent& event = cursor.next();
  if (event.kind == EventKind::String) return role_from_name(cursor, event, out);
  if (event.kind == EventKind::Error) return fail(cursor, event, event.text);
  if (event.kind != EventKind::StartObject) return fail(cursor, event, "expected value");

  constexpr std::string_view kOneMember = "invalid role object, expected exactly one member";
  const JsonEvent& key = cursor.next();
  if (key.kind == EventKind::Error) return fail(cursor, key, key.text);
  if (key.kind != EventKind::Key) return fail(cursor, key, std::string(kOneMember));
  if (auto status = role_from_name(cursor, key, out); !status) return status;
  const JsonEvent& value = cursor.next();
  if (value.kind != EventKind::Null) return wrong_value(cursor, value, "null");
  const JsonEvent& close = cursor.next();
  if (close.kind == EventKind::Error) return fail(cursor, close, close.text);
  if (close.kind != EventKind::EndObject) return fail(cursor, close, std::string(kOneMember));
  return Unit{};
}

template <typename T, typename ReadItem>
Status read_list(EventCursor& cursor, std::vector<T>& out, ReadItem read_item) {
  const JsonEvent& event = cursor.next();
  if (event.kind != EventKind::StartArray) return wrong_value(cursor, event, "a sequence");
  out.clear();
  while (cursor.peek().kind != EventKind::EndArray) {
    if (auto status = read_item(cursor, out.emplace_back()); !status) return status;
  }
  cursor.next();
  return Unit{};
}

Status read_document(EventCursor& cursor, nlohmann::json& out) { return detail::read_value(cursor, out); }

Status read_flattened(EventCursor& cursor, nlohmann::json& out) {
  const JsonEvent& event = cursor.peek();
  if (event.kind != EventKind::Value || !event.value.is_object()) {
    return wrong_value(cursor, cursor.next(), "a map");
  }
  return detail::read_value(cursor, out);
}

// The shape of a record as its readers see it: its fields in order, and whether the last
// one may be left out (the manifest's vault key).
struct Shape {
  std::string_view name;
  std::span<const std::string_view> fields;
  bool last_optional = false;
};

// Reads a record in object form (keys in any order, unknown keys skipped) or array form
// (the field values in order); `read_field(cursor, record, index)` reads one field.
template <typename Record, typename ReadField>
Status read_record(EventCursor& cursor, const Shape& shape, Record& out, ReadField read_field) {
  const std::size_t count = shape.fields.size();
  const JsonEvent& start = cursor.next();

  if (start.kind == EventKind::StartObject) {
    std::array<bool, 8> seen{};
    assert(count <= seen.size());
    for (;;) {
      const JsonEvent& key = cursor.next();
      if (key.kind == EventKind::EndObject) {
        for (std::size_t i = 0; i < count; ++i) {
          if (!seen[i] && !(shape.last_optional && i + 1 == count)) {
            return fail(cursor, key, "missing field `" + std::string(shape.fields[i]) + "`");
          }
        }
        return Unit{};
      }
      if (key.kind != EventKind::Key) return fail(cursor, key, key.text);
      std::size_t index = 0;
      while (index < count && shape.fields[index] != key.text) ++index;
      if (index == count) {
        if (auto status = detail::skip_value(cursor); !status) return status;
        continue;
      }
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
      if (found == count) return fail(cursor, event, "trailing characters");
      if (auto status = read_field(cursor, out, found); !status) return status;
    }
    const JsonEvent& end = cursor.next();
    if (found < count && !(shape.last_optional && found + 1 == count)) {
      return fail(cursor, end,
                  "invalid length " + std::to_string(found) + ", expected struct " + std::string(shape.name) +
                      " with " + std::to_string(count) + " elements");
    }
    return Unit{};
  }

  return wrong_value(cursor, start, "struct " + std::string(shape.name));
}

constexpr std::array<std::string_view, 7> kUserFields{"id",
                                                      "username",
                                                      "role",
                                                      "created_at",
                                                      "passphrase_fingerprint",
                                                      "assigned_projects",
                                                      "assigned_environments"};
constexpr std::array<std::string_view, 4> kEnvironmentFields{"name", "property_count", "stored_at",
                                                             "updated_at"};
constexpr std::array<std::string_view, 3> kProjectFields{"name", "environments", "created_at"};
constexpr std::array<std::string_view, 5> kManifestFields{"version", "created_at", "users", "projects",
                                                          "vault_key"};
constexpr std::array<std::string_view, 6> kEntryFields{"project",   "environment", "data",
                                                       "flattened", "stored_at",   "updated_at"};

Status read_user(EventCursor& cursor, User& out) {
  return read_record(cursor, Shape{"User", kUserFields}, out, [](EventCursor& c, User& u, std::size_t i) {
    switch (i) {
      case 0:
        return read_text(c, u.id);
      case 1:
        return read_text(c, u.username);
      case 2:
        return read_role(c, u.role);
      case 3:
        return read_timestamp(c, u.created_at);
      case 4:
        return read_text(c, u.passphrase_fingerprint);
      case 5:
        return read_list(c, u.assigned_projects, read_text);
      default:
        return read_list(c, u.assigned_environments, read_text);
    }
  });
}

Status read_environment(EventCursor& cursor, EnvironmentMeta& out) {
  return read_record(cursor, Shape{"EnvironmentMeta", kEnvironmentFields}, out,
                     [](EventCursor& c, EnvironmentMeta& e, std::size_t i) {
                       switch (i) {
                         case 0:
                           return read_text(c, e.name);
                         case 1:
                           return read_u64(c, e.property_count);
                         case 2:
                           return read_timestamp(c, e.stored_at);
                         default:
                           return read_timestamp(c, e.updated_at);
                       }
                     });
}

Status read_project(EventCursor& cursor, ProjectMeta& out) {
  return read_record(cursor, Shape{"ProjectMeta", kProjectFields}, out,
                     [](EventCursor& c, ProjectMeta& p, std::size_t i) {
                       switch (i) {
                         case 0:
                           return read_text(c, p.name);
                         case 1:
                           return read_list(c, p.environments, read_environment);
                         default:
                           return read_timestamp(c, p.created_at);
                       }
                     });
}

Status read_manifest(EventCursor& cursor, VaultManifest& out) {
  return read_record(cursor, Shape{"VaultManifest", kManifestFields, true}, out,
                     [](EventCursor& c, VaultManifest& m, std::size_t i) {
                       switch (i) {
                         case 0:
                           return read_text(c, m.version);
                         case 1:
                           return read_timestamp(c, m.created_at);
                         case 2:
                           return read_list(c, m.users, read_user);
                         case 3:
                           return read_list(c, m.projects, read_project);
                         default:
                           return read_text(c, m.vault_key);
                       }
                     });
}

Status read_entry(EventCursor& cursor, ConfigEntry& out) {
  return read_record(cursor, Shape{"ConfigEntry", kEntryFields}, out,
                     [](EventCursor& c, ConfigEntry& e, std::size_t i) {
                       switch (i) {
                         case 0:
                           return read_text(c, e.project);
                         case 1:
                           return read_text(c, e.environment);
                         case 2:
                           return read_document(c, e.data);
                         case 3:
                           return read_flattened(c, e.flattened);
                         case 4:
                           return read_timestamp(c, e.stored_at);
                         default:
                           return read_timestamp(c, e.updated_at);
                       }
                     });
}

template <typename Record, typename Read>
Result<Record, JsonError> read_whole(std::string_view text, std::size_t max_depth,
                                     const detail::Capture& capture, Read read) {
  EventCursor cursor(text, detail::record_events(text, max_depth, capture));
  Record record;
  if (auto status = read(cursor, record); !status) return pass_up(status);
  if (auto status = detail::expect_end(cursor); !status) return pass_up(status);
  return record;
}

}  // namespace

Result<VaultManifest, JsonError> read_vault_manifest(std::string_view text) {
  return read_whole<VaultManifest>(text, kMaxJsonDepth, {}, read_manifest);
}

Result<ConfigEntry, JsonError> read_config_entry(std::string_view text, EntryParts parts) {
  // The entry's own brace adds a level above the document it holds. The entry's fields are
  // scalars except its two documents, which are built whole where they are read.
  detail::Capture capture{1, {}, detail::kNoCapture};
  if (parts == EntryParts::WithoutFlattened) capture = {1, kEntryFields[3], 3};
  if (parts == EntryParts::WithoutData) capture = {1, kEntryFields[2], 2};
  return read_whole<ConfigEntry>(text, kMaxJsonDepth + 1, capture, read_entry);
}

}  // namespace tavrenok::models
