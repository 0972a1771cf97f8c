#include "models/flatten.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tavrenok::models {

namespace {

using Object = nlohmann::json::object_t;

struct Leaf {
  std::string path;
  const nlohmann::json* value;
};

// Walks `object` depth first, members in byte order of their keys, with `path` as its own
// key path.
void collect(const Object& object, std::string& path, std::vector<Leaf>& leaves) {
  const std::size_t own = path.size();
  for (const auto& [key, member] : object) {
    if (own != 0) path += ':';
    path += key;
    if (member.is_object()) {
      collect(member.get_ref<const Object&>(), path, leaves);
    } else {
      leaves.push_back({path, &member});
    }
    path.resize(own);
  }
}

}  // namespace

nlohmann::json flatten_json(const nlohmann::json& value, std::string_view prefix) {
  nlohmann::json out = nlohmann::json::object();
  auto& members = out.get_ref<Object&>();
  std::string path(prefix);
  if (!value.is_object()) {
    if (!path.empty()) members[path] = value;
    return out;
  }
  std::vector<Leaf> leaves;
  collect(value.get_ref<const Object&>(), path, leaves);
  // Sorting first lets every path go in at the end of the map without a search. The sort is
  // stable, so of equal paths the last one met in the walk is the one kept.
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const Leaf& a, const Leaf& b) { return a.path < b.path; });
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    if (i + 1 < leaves.size() && leaves[i + 1].path == leaves[i].path) continue;
    members.emplace_hint(members.end(), std::move(leaves[i].path), *leaves[i].value);
  }
  return out;
}

}  // namespace tavrenok::models
