#pragma once

#include <string_view>

namespace tavrenok::crypto::detail {

// Well-formed UTF-8 (Unicode table 3-7): no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace tavrenok::crypto::detail
