#pragma once

// Unicode text rules of the vault: lower-casing of folder and user names and of search text,
// trimming of a project's new name, and the UTF-8 test of files read back.

#include <string>
#include <string_view>

namespace tavrenok::vault {

// The Unicode default lower-case mapping without locale: the full mapping (U+0130 becomes
// "i" U+0307) with the final-sigma rule. Input is UTF-8.
std::string lower_case(std::string_view text);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim_white_space(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes);

}  // namespace tavrenok::vault
