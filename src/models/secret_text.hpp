#pragma once

// Internal to the models module: handling of texts that may hold the vault key, so that the
// module leaves no copy of it in memory that it owned.

#include <string>
#include <string_view>

namespace tavrenok::models::detail {

// The most bytes append_json_string adds for `text`.
inline std::size_t json_string_bound(std::string_view text) { return text.size() * 6 + 2; }

// Appends `text` as a JSON string, escaped like every written text. Within a capacity
// reserved with json_string_bound it never reallocates, so no partial copy is left behind.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tavrenok::models::detail
