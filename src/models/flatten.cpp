#include "models/flatten.hpp"

#include <algorithm>
#include <string>
#include <string_view>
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

struct Member {
  std::string_view key;
  const nlohmann::json* value;
};

// The byte at `i` of what every path of the member begins with: its key, then ':' when it is an
// object; -1 past that.
int path_byte(const Member& member, std::size_t i) {
  if (i < member.key.size()) return static_cast<unsigned char>(member.key[i]);
  if (i == member.key.size() && member.value->is_object()) return ':';
  return -1;
}

bool paths_before(const Member& a, const Member& b) {
  const std::size_t common = std::min(a.key.size(), b.key.size());
  if (const int order = a.key.substr(0, common).compare(b.key.substr(0, common)); order != 0)
    return order < 0;
  for (std::size_t i = common;; ++i) {
    const int x = path_byte(a, i);
    const int y = path_byte(b, i);
    if (x != y) return x < y;
    if (x < 0) return false;
  }
}

// The same walk with each object's members in the order of their paths, which differs from the
// keys' order where a key begins another ("a1" before the paths "a:..."). The leaves then come
// sorted, unless a key holds ':' or an empty key leaves out its separator: the caller checks.
void collect_in_path_order(const Object& object, std::string& path, std::vector<Leaf>& leaves) {
  std::vector<Member> members;
  members.reserve(object.size());
  for (const auto& [key, member] : object) members.push_back({key, &member});
  if (!std::is_sorted(members.begin(), members.end(), paths_before)) {
    std::sort(members.begin(), members.end(), paths_before);
  }
  const std::size_t own = path.size();
  for (const Member& member : members) {
    if (own != 0) path += ':';
    path += member.key;
    if (member.value->is_object()) {
      collect_in_path_order(member.value->get_ref<const Object&>(), path, leaves);
    } else {
      leaves.push_back({path, member.value});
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
  // Sorted leaves go in at the end of the map without a search. Walked in path order they mostly
  // come sorted already, with every path once; else they are walked again in key order and given a
  // stable sort, so that of equal paths the last one met in that walk is the one kept.
  std::vector<Leaf> leaves;
  collect_in_path_order(value.get_ref<const Object&>(), path, leaves);
  const auto not_before = [](const Leaf& a, const Leaf& b) { return !(a.path < b.path); };
  if (std::adjacent_find(leaves.begin(), leaves.end(), not_before) != leaves.end()) {
    leaves.clear();
    collect(value.get_ref<const Object&>(), path, leaves);
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const Leaf& a, const Leaf& b) { return a.path < b.path; });
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    if (i + 1 < leaves.size() && leaves[i + 1].path == leaves[i].path) continue;
    members.emplace_hint(members.end(), std::move(leaves[i].path), *leaves[i].value);
  }
  return out;
}

}  // namespace tavrenok::models
