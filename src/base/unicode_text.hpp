#pragma once

// Text rules for names: lower-casing of folder and user names and of search text, the ASCII-only
// comparison by which the manifest and the roles tell names apart, and trimming of a new name.

#include <string>
#include <string_view>

namespace tavrenok::base {

// The Unicode default lower-case mapping without locale: the full mapping (U+0130 becomes
// "i" U+0307) with the final-sigma rule. Input is UTF-8.
std::string lower_case(std::string_view text);

// Equal length and equal bytes after folding only A to Z to a to z; every other byte, each byte of
// a non-ASCII character included, must be equal unchanged.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim_white_space(std::string_view text);

}  // namespace tavrenok::base
