#pragma once

// The window's 32 x 32 icon, compiled in from icons/32x32.rgba (written by icons/make-icons):
// RGBA with 8 bits a channel, rows from the top.

#include <array>
#include <cstdint>

namespace tavrenok::shell {

inline constexpr int kWindowIconWidth = 32;
inline constexpr int kWindowIconHeight = 32;

extern const std::array<std::uint8_t, 4096> kWindowIconRgba;

}  // namespace tavrenok::shell
