#include "models/flatten.hpp"

#include <string>

namespace tavrenok::models {

namespace {

using Object = nlohmann::json::object_t;

// The walk meets paths in ascending order nearly always, so a path goes in at the end without
// a search unless it would not sort last.
void put(Object& out, const std::string& path, const nlohmann::json& value) {
  if (out.empty() || out.rbegin()->first < path) {
    out.emplace_hint(out.end(), path, value);
    return;
  }
  out[path] = value;
}

// Walks `object` depth first with `path` as its own key path; std::map keeps members in byte
// order of their keys, so a later equal path overwrites the earlier one exactly as the walk
// meets them.
void flatten_into(const Object& object, std::string& path, Object& out) {
  const std::size_t own = path.size();
  for (const auto& [key, member] : object) {
    if (own != 0) path += ':';
    path += key;
    if (member.is_object()) {
      flatten_into(member.get_ref<const Object&>(), path, out);
    } else {
      put(out, path, member);
    }
    path.resize(own);
  }
}

}  // namespace

nlohmann::json flatten_json(const nlohmann::json& value, std::string_view prefix) {
  nlohmann::json out = nlohmann::json::object();
  auto& members = out.get_ref<Object&>();
  std::string path(prefix);
  if (value.is_object()) {
    flatten_into(value.get_ref<const Object&>(), path, members);
  } else if (!path.empty()) {
    members[path] = value;
  }
  return out;
}

}  // namespace tavrenok::models
