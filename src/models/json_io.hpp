#pragma once

// The JSON forms of the records: compact and pretty writers, strict readers, and the
// reader of free JSON documents that configurations are typed in.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "models/config_entry.hpp"
#include "models/records.hpp"

namespace tavrenok::models {

// A read error: the reader's description of the fault and where reading stopped
// (line from 1, column counted in bytes from 1; column 0 when nothing of the line was read).
struct JsonError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;

  // The message followed by " at line L column C".
  std::string located() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// Arrays and objects may nest this deep in a document; a record's own brace counts.
inline constexpr std::size_t kMaxJsonDepth = 127;

// --- free JSON values ------------------------------------------------------------------

// Reads exactly one JSON value (white space around it allowed), nested at most
// kMaxJsonDepth levels. Objects keep their members in byte order of the keys and a
// repeated member name keeps its last value; numbers are u64, i64 or f64 as the text allows.
Result<nlohmann::json, JsonError> parse_json(std::string_view text);

// Compact text of a value: no white space, only '"', '\\' and U+0000..U+001F escaped
// (lower-case hex), everything else as its UTF-8 bytes.
std::string dump_compact(const nlohmann::json& value);
std::string dump_compact(const nlohmann::ordered_json& value);

// A text as a JSON string, escaped as above.
std::string json_string(std::string_view text);

// --- records as JSON trees, keys in field order (for building command replies) -------------

nlohmann::ordered_json to_ordered_json(Role role);
nlohmann::ordered_json to_ordered_json(const User& user);
nlohmann::ordered_json to_ordered_json(const EnvironmentMeta& environment);
nlohmann::ordered_json to_ordered_json(const ProjectMeta& project);
// Holds the vault key: the caller wipes what it keeps of it.
nlohmann::ordered_json to_ordered_json(const VaultManifest& manifest);

// --- writers (they cannot fail) -----------------------------------------------------------

std::string write_compact(const User& user);
std::string write_compact(const ProjectMeta& project);
std::string write_compact(const ConfigEntry& entry);

// The compact texts of an entry's two documents. A large document's texts cost about as much
// as its parse, so a change writes them once, for the stored file and its reply alike.
struct DocumentTexts {
  std::string data;
  std::string flattened;
};
DocumentTexts write_documents(const ConfigEntry& entry);
// The entry's compact form around texts that write_documents made of the same entry.
std::string write_compact(const ConfigEntry& entry, const DocumentTexts& documents);

// Two-space indentation, ": " after keys, no line break at the end. The text holds the
// vault key: the caller wipes it when done.
std::string write_pretty(const VaultManifest& manifest);

// --- readers ------------------------------------------------------------------------------

// A manifest in object or array form; an absent "vault_key" reads as the empty key.
Result<VaultManifest, JsonError> read_vault_manifest(std::string_view text);

// What of an entry is built: a change that writes the flattened map anew has no use for the
// stored one, and a search reads only the flattened map; the part left out is only checked
// and read as an empty container of its kind.
enum class EntryParts { All, WithoutFlattened, WithoutData };

// An entry in object or array form. Allows one level beyond kMaxJsonDepth, the entry's own
// brace, so that every document parse_json accepts reads back from its entry.
Result<ConfigEntry, JsonError> read_config_entry(std::string_view text, EntryParts parts = EntryParts::All);

}  // namespace tavrenok::models
