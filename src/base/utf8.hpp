#pragma once

// The one check of text that must be UTF-8: decrypted secrets, vault files read back, text
// files the page asks for.

#include <string_view>

namespace tavrenok::base {

// Well-formed UTF-8 (Unicode table 3-7): no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace tavrenok::base
