#pragma once

// Who acts in a vault operation: the user's stored name and the passphrase that proves it. A view
// of texts that the caller (the open session) owns and outlives the call.

#include <string_view>

namespace tavrenok::vault {

struct Actor {
  std::string_view username;  // as stored in the manifest (lower-cased)
  std::string_view passphrase;
};

}  // namespace tavrenok::vault
