#include "models/flatten.hpp"

#include <string>

namespace tavrenok::models {

namespace {

// Walks `value` depth first; std::map keeps members in byte order of their keys, so a later
// equal path overwrites the earlier one exactly as the walk meets them.
void flatten_into(const nlohmann::json& value, const std::string& prefix, nlohmann::json& out) {
  if (!value.is_object()) {
    if (!prefix.empty()) out[prefix] = value;
    return;
  }
  for (const auto& [key, member] : value.items()) {
    std::string path = prefix.empty() ? key : prefix + ':' + key;
    if (member.is_object()) {
      flatten_into(member, path, out);
    } else {
      out[std::move(path)] = member;
    }
  }
}

}  // namespace

nlohmann::json flatten_json(const nlohmann::json& value, std::string_view prefix) {
  nlohmann::json out = nlohmann::json::object();
  flatten_into(value, std::string(prefix), out);
  return out;
}

}  // namespace tavrenok::models
