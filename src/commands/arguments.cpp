/*
 * Decodes call arguments. decode_arguments walks a command's key table in order and checks each
 * key against the JSON object body. Each key gets its text, "true" or "false" for a boolean, or an
 * absent slot for an optional key the call left out. Lookups by key scan the stored key list, and
 * every text is wiped when the Arguments is destroyed. describe_json_kind supplies the type
 * wording for mismatch errors.
 */
#include "commands/arguments.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/secret_wipe.hpp"

namespace tavrenok::commands {

Arguments::~Arguments() {
  for (auto& text : texts_) base::wipe(text);
}

// A linear search suits the few keys a command has. The position found indexes texts_ and given_,
// which push_back and push_back_absent keep in step with keys_.
std::size_t Arguments::index_of(std::string_view key) const {
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  if (found == keys_.end()) throw std::out_of_range("no argument key " + std::string(key));
  return static_cast<std::size_t>(found - keys_.begin());
}

std::string describe_json_kind(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
    case Type::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Type::number_float:
      return "floating point `" + value.dump() + "`";
    case Type::string:
      return "string " + value.dump();
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    // A discarded value, and any kind not listed above, is named "unit value".
    case Type::discarded:
      break;
  }
  return "unit value";
}

namespace {

std::string invalid_args(std::string_view key, std::string_view command, const std::string& reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

}  // namespace

Result<Arguments, std::string> decode_arguments(std::string_view command, std::span<const ArgumentKey> keys,
                                                const base::CallBody& body) {
  Arguments decoded;
  decoded.reserve(keys.size());
  for (const auto& argument : keys) {
    const std::string_view key = argument.name;
    // The body's kind is checked per key, so a command with no keys accepts a bytes payload, while
    // one with keys fails on its first key.
    const auto* json = std::get_if<nlohmann::json>(&body);
    if (json == nullptr) {
      std::string reason = "command ";
      reason.append(command)
          .append(" expected a value for key ")
          .append(key)
          .append(" but the IPC call used a bytes payload");
      return Err{invalid_args(key, command, reason)};
    }
    const auto member = json->is_object() ? json->find(key) : json->end();
    // An optional key counts as absent only when the body is an object without it; a body that is
    // not an object still fails as a missing required key.
    if (argument.optional && json->is_object() && member == json->end()) {
      decoded.push_back_absent(key);
      continue;
    }
    if (!json->is_object() || member == json->end()) {
      std::string reason = "command ";
      reason.append(command).append(" missing required key ").append(key);
      return Err{invalid_args(key, command, reason)};
    }
    if (argument.boolean) {
      if (!member->is_boolean()) {
        return Err{invalid_args(key, command,
                                "invalid type: " + describe_json_kind(*member) + ", expected a boolean")};
      }
      // A boolean is stored as the text "true" or "false", which Arguments::flag compares against
      // "true".
      decoded.push_back(key, member->get<bool>() ? "true" : "false");
      continue;
    }
    if (!member->is_string()) {
      return Err{
          invalid_args(key, command, "invalid type: " + describe_json_kind(*member) + ", expected a string")};
    }
    decoded.push_back(key, member->get_ref<const std::string&>());
  }
  return decoded;
}

}  // namespace tavrenok::commands
