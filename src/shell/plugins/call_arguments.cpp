/*
 * Reads a plug-in call's body as a JSON argument object. argument_object refuses raw bytes and
 * values that are not objects, text_argument builds on it to require a string member, and both
 * member_or_null overloads give back a shared null for anything missing.
 */
#include "shell/plugins/call_arguments.hpp"

namespace tavrenok::shell::plugins {

namespace {

// A single static null returned by reference, so member_or_null can answer for a missing member
// without handing out a reference to a temporary.
const nlohmann::json kNull;

}  // namespace

Result<const nlohmann::json*, std::string> argument_object(const PluginCall& call) {
  const auto* json = std::get_if<nlohmann::json>(&call.body);
  if (json == nullptr || !json->is_object()) {
    return Err{"Invalid arguments of " + call.key + ": expected an argument object"};
  }
  return json;
}

Result<std::string, std::string> text_argument(const PluginCall& call, const char* key) {
  auto args = argument_object(call);
  if (!args) {
    return pass_up(args);
  }
  const nlohmann::json& value = member_or_null(**args, key);
  if (!value.is_string()) {
    return Err{"Invalid argument \"" + std::string(key) + "\" of " + call.key + ": expected a string"};
  }
  return value.get<std::string>();
}

const nlohmann::json& member_or_null(const PluginCall& call, const char* key) {
  const auto* json = std::get_if<nlohmann::json>(&call.body);
  return json == nullptr ? kNull : member_or_null(*json, key);
}

const nlohmann::json& member_or_null(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) {
    return kNull;
  }
  const auto it = args.find(key);
  return it == args.end() ? kNull : *it;
}

}  // namespace tavrenok::shell::plugins
