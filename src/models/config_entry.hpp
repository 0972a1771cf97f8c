#pragma once

// One stored configuration: the document, its flattened map and when it was written.

#include <nlohmann/json.hpp>
#include <string>

#include "models/timestamp.hpp"

namespace tavrenok::models {

struct ConfigEntry {
  std::string project;                                  // exactly as the caller gave it
  std::string environment;                              // exactly as the caller gave it
  nlohmann::json data;                                  // the whole document, any JSON value
  nlohmann::json flattened = nlohmann::json::object();  // key path -> leaf value, always an object
  Timestamp stored_at{};
  Timestamp updated_at{};

  // Builds the entry for `data`: flattens it and reads the clock twice, stored_at first.
  // Checks nothing; the names are kept unchanged.
  static ConfigEntry from_json(std::string project, std::string environment, nlohmann::json data);

  friend bool operator==(const ConfigEntry&, const ConfigEntry&) = default;
};

}  // namespace tavrenok::models
