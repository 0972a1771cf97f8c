#pragma once

// Which configuration an operation is about: a project and one of its environments, as given. A
// view of texts that the caller owns and that outlive the call; one value, so that the two names
// cannot be swapped silently where a call passes them on.

#include <string_view>

namespace tavrenok::vault {

struct ConfigName {
  std::string_view project;
  std::string_view environment;
};

}  // namespace tavrenok::vault
