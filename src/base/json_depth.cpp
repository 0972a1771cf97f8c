/*
 * Measures how deeply JSON arrays and objects nest, walking an explicit stack of node and depth
 * pairs instead of recursing.
 */
#include "base/json_depth.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavrenok::base {

std::size_t nesting_depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    // For [[1]] the root counts as depth 1 and the inner array as 2, while the scalar 1 is
    // skipped, giving 2.
    for (const nlohmann::json& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace tavrenok::base
