#pragma once

// Unicode text rules of the vault: lower-casing of folder and user names and of search text,
// and trimming of a project's new name.

#include <string>
#include <string_view>

namespace tavrenok::vault {

// The Unicode default lower-case mapping without locale: the full mapping (U+0130 becomes
// "i" U+0307) with the final-sigma rule. Input is UTF-8.
std::string lower_case(std::string_view text);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim_white_space(std::string_view text);

}  // namespace tavrenok::vault
