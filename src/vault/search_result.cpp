/*
 * Turns search hits into compact JSON by string concatenation: one object per hit, and an array
 * for a list.
 */
#include "vault/search_result.hpp"

#include "models/json_io.hpp"

namespace tavrenok::vault {

std::string to_compact_json(const SearchResult& result) {
  return "{\"project\":" + models::json_string(result.project) +
         ",\"environment\":" + models::json_string(result.environment) +
         ",\"key\":" + models::json_string(result.key) + ",\"value\":" + models::dump_compact(result.value) +
         "}";
}

std::string to_compact_json(const std::vector<SearchResult>& results) {
  std::string out = "[";
  // An empty list gives "[]"; for three hits, commas go before the second and third only.
  for (size_t i = 0; i < results.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += to_compact_json(results[i]);
  }
  out += ']';
  return out;
}

}  // namespace tavrenok::vault
