#pragma once

// The records of a vault's manifest. Plain data: every field is open and no record
// checks its own contents; copies are deep.

#include <cstdint>
#include <string>
#include <vector>

#include "models/role.hpp"
#include "models/timestamp.hpp"

namespace tavrenok::models {

struct User {
  std::string id;        // UUID version 4, lower-case hyphenated
  std::string username;  // lower-cased when the user is created
  Role role = Role::Viewer;
  Timestamp created_at{};
  std::string passphrase_fingerprint;
  std::vector<std::string> assigned_projects;
  std::vector<std::string> assigned_environments;

  friend bool operator==(const User&, const User&) = default;
};

struct EnvironmentMeta {
  std::string name;
  std::uint64_t property_count = 0;
  Timestamp stored_at{};
  Timestamp updated_at{};

  friend bool operator==(const EnvironmentMeta&, const EnvironmentMeta&) = default;
};

struct ProjectMeta {
  std::string name;
  std::vector<EnvironmentMeta> environments;  // in order of creation
  Timestamp created_at{};

  friend bool operator==(const ProjectMeta&, const ProjectMeta&) = default;
};

struct VaultManifest {
  std::string version;  // "1.0.0" for a new vault
  Timestamp created_at{};
  std::vector<User> users;  // the first is the vault's creator
  std::vector<ProjectMeta> projects;
  std::string vault_key;  // Base64 of the 32-byte vault key; empty in the per-user form
  // The members record's highest event counter when this copy was written; 0 when the copy was
  // written without one (the per-user form, or an older program). A record below it was deleted
  // or put back from before.
  std::uint64_t members_counter = 0;

  friend bool operator==(const VaultManifest&, const VaultManifest&) = default;
};

}  // namespace tavrenok::models
