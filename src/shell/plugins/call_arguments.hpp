#pragma once

// Reading a plug-in call's argument object, with the error texts the page gets.

#include <nlohmann/json.hpp>
#include <string>

#include "base/result.hpp"
#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

// The call's argument object; an error when the page sent bytes or another value.
Result<const nlohmann::json*, std::string> argument_object(const PluginCall& call);

// A required string member of the argument object:
// "Invalid argument \"{key}\" of {command key}: expected a string" otherwise.
Result<std::string, std::string> text_argument(const PluginCall& call, const char* key);

// The member `key` of the argument object, or null when it is absent or there is no object.
const nlohmann::json& member_or_null(const PluginCall& call, const char* key);
const nlohmann::json& member_or_null(const nlohmann::json& args, const char* key);

}  // namespace tavrenok::shell::plugins
