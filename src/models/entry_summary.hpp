#pragma once

// What a project list needs of a stored configuration entry, read without building its documents:
// a vault of many large configurations is listed at every unlock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "models/timestamp.hpp"

namespace tavrenok::models {

struct EntrySummary {
  std::string project;
  std::string environment;
  std::uint64_t property_count = 0;  // members of the flattened map
  Timestamp stored_at{};
  Timestamp updated_at{};

  friend bool operator==(const EntrySummary&, const EntrySummary&) = default;
};

// The summary of an entry in object or array form; nothing when the text is no well-formed JSON
// value, or lacks one of the six parts, repeats one or holds one of the wrong type.
std::optional<EntrySummary> read_entry_summary(std::string_view text);

}  // namespace tavrenok::models
