#pragma once

// Byte buffers and the wiping of secrets held in ordinary containers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/secret_wipe.hpp"

namespace tavrenok::crypto {

using Bytes = std::vector<std::uint8_t>;

using base::wipe;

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

}  // namespace tavrenok::crypto
