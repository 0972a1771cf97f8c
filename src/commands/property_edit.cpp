#include "commands/property_edit.hpp"

#include <algorithm>
#include <vector>

#include "base/json_depth.hpp"
#include "models/json_io.hpp"

namespace tavrenok::commands {

namespace {

// The key path of `key` inside an object whose own path is `prefix`, as flattening forms it.
std::string child_path(std::string_view prefix, const std::string& key) {
  if (prefix.empty()) return key;
  std::string path(prefix);
  path.append(":").append(key);
  return path;
}

struct Leaf {
  nlohmann::json* value = nullptr;
  std::size_t depth = 0;  // objects around it, the document's own included
};

// The leaf that flattening names `key_path`: the last one in walk order, as the map keeps it.
Leaf find_leaf(nlohmann::json& object, std::string_view prefix, std::string_view key_path,
               std::size_t depth) {
  Leaf found;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const auto path = child_path(prefix, it.key());
    if (it->is_object()) {
      // A subtree can only hold the path when its own path leads to it.
      const bool leads =
          prefix.empty() && it.key().empty()
              ? true
              : key_path.size() > path.size() && key_path.starts_with(path) && key_path[path.size()] == ':';
      if (leads) {
        if (auto inner = find_leaf(*it, path, key_path, depth + 1); inner.value != nullptr) found = inner;
      }
    } else if (path == key_path) {
      found = {&*it, depth};
    }
  }
  return found;
}

std::vector<std::string> split_key_path(std::string_view key_path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto colon = key_path.find(':', start);
    if (colon == std::string_view::npos) {
      parts.emplace_back(key_path.substr(start));
      return parts;
    }
    parts.emplace_back(key_path.substr(start, colon - start));
    start = colon + 1;
  }
}

void remove_matching(nlohmann::json& object, std::string_view prefix, std::string_view key_path,
                     bool& removed) {
  std::vector<std::string> doomed;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const auto path = child_path(prefix, it.key());
    if (path == key_path) {
      doomed.push_back(it.key());
    } else if (it->is_object()) {
      remove_matching(*it, path, key_path, removed);
    }
  }
  for (const auto& key : doomed) object.erase(key);
  if (!doomed.empty()) removed = true;
}

}  // namespace

Status<std::string> set_property(nlohmann::json& document, std::string_view key_path, nlohmann::json value) {
  if (!document.is_object()) {
    return Err{std::string("the configuration is not a JSON object, so it has no property '")
                   .append(key_path)
                   .append("'")};
  }
  const auto too_deep = [&](std::size_t depth) {
    return depth + base::nesting_depth(value) > models::kMaxJsonDepth;
  };
  const auto depth_refusal = [&] {
    return Err{std::string("property '")
                   .append(key_path)
                   .append("' would nest the configuration deeper than ")
                   .append(std::to_string(models::kMaxJsonDepth))
                   .append(" levels")};
  };
  if (auto leaf = find_leaf(document, {}, key_path, 1); leaf.value != nullptr) {
    if (too_deep(leaf.depth)) return depth_refusal();
    *leaf.value = std::move(value);
    return Unit{};
  }
  // Counted before splitting: a path of a million colons must not become a million parts.
  if (static_cast<std::size_t>(std::count(key_path.begin(), key_path.end(), ':')) + 1 >
      models::kMaxJsonDepth) {
    return depth_refusal();
  }
  const auto parts = split_key_path(key_path);
  if (too_deep(parts.size())) return depth_refusal();
  // Check the whole way first so that a refusal leaves the document untouched.
  const nlohmann::json* probe = &document;
  std::string walked;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    walked += (i == 0 ? "" : ":") + parts[i];
    const auto member = probe->find(parts[i]);
    if (member == probe->end()) break;
    if (!member->is_object()) {
      return Err{std::string("property '")
                     .append(key_path)
                     .append("' cannot be set: '")
                     .append(walked)
                     .append("' holds a value that is not an object")};
    }
    probe = &*member;
  }
  nlohmann::json* level = &document;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto& member = (*level)[parts[i]];
    if (member.is_null()) member = nlohmann::json::object();
    level = &member;
  }
  (*level)[parts.back()] = std::move(value);
  return Unit{};
}

bool remove_property(nlohmann::json& document, std::string_view key_path) {
  if (!document.is_object()) return false;
  bool removed = false;
  remove_matching(document, {}, key_path, removed);
  return removed;
}

}  // namespace tavrenok::commands
