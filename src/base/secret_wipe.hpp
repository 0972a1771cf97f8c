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

// Wipes a string when the scope ends, whichever way it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& secret) noexcept : secret_(secret) {}
  ~WipeOnExit() { wipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& secret_;
};

}  // namespace tavrenok::base
