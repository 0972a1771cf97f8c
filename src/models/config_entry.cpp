/*
 * Builds a stored configuration entry from a document, computing its flattened map and stamping
 * its times from the clock.
 */
#include "models/config_entry.hpp"

#include <utility>

#include "models/flatten.hpp"

namespace tavrenok::models {

ConfigEntry ConfigEntry::from_json(std::string project, std::string environment, nlohmann::json data) {
  ConfigEntry entry;
  // Flattened before `data` is moved into the entry below, while it still holds the document.
  entry.flattened = flatten_json(data);
  entry.project = std::move(project);
  entry.environment = std::move(environment);
  entry.data = std::move(data);
  entry.stored_at = now_utc();
  entry.updated_at = now_utc();
  return entry;
}

}  // namespace tavrenok::models
