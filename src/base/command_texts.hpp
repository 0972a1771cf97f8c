#pragma once

#include <string>
#include <string_view>

namespace tavrenok::base {

// The answer to a call of a command that neither the program nor a plug-in has.
std::string command_not_found(std::string_view name);

}  // namespace tavrenok::base
