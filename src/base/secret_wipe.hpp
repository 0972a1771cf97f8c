#pragma once

// Wiping secrets (passphrases, keys, the bodies of calls that carried them) held in ordinary
// containers, in a way the compiler keeps.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrenok::base {

// Overwrites the whole buffer, its spare capacity too, and leaves it empty.
void wipe(std::string& secret) noexcept;
void wipe(std::vector<std::uint8_t>& secret) noexcept;
// Overwrites exactly these bytes.
void wipe(std::span<char> secret) noexcept;
void wipe(std::span<std::uint8_t> secret) noexcept;

}  // namespace tavrenok::base
