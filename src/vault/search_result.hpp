#pragma once

// One hit of a property search.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrenok::vault {

struct SearchResult {
  std::string project;      // as the manifest holds it
  std::string environment;  // as the manifest holds it
  std::string key;          // the key path, letter case unchanged
  nlohmann::json value;     // the leaf value as stored

  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// Compact JSON with the keys "project", "environment", "key", "value" in this order.
std::string to_compact_json(const SearchResult& result);
// A JSON array of the results, compact, in list order.
std::string to_compact_json(const std::vector<SearchResult>& results);

}  // namespace tavrenok::vault
