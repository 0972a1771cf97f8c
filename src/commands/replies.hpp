#pragma once

// The records that commands answer with, and the compact JSON text of every reply.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "models/json_io.hpp"
#include "models/records.hpp"
#include "models/timestamp.hpp"
#include "vault/search_result.hpp"
#include "vault/vault.hpp"

namespace tavrenok::commands {

// For each project of a list, for each of its environments, whether the session's last look found
// it damaged: written as "damaged": true last into the environment's object. Never stored. Empty
// when none is.
using DamagedMarks = std::vector<std::vector<bool>>;

// The reply of "unlock_vault", "init_vault" and "get_session".
struct UnlockResponse {
  models::User user;
  std::vector<models::ProjectMeta> projects;
  // "get_session" only: for each project, for each of its environments, the number of other
  // versions, written into the environment's object. Never stored.
  std::optional<std::vector<std::vector<std::size_t>>> other_versions;
  DamagedMarks damaged;
};

// The session's project list, as "rename_project" and "delete_environment" reply with it.
struct ProjectListResponse {
  std::vector<models::ProjectMeta> projects;
  DamagedMarks damaged;
};

// One configuration as the interface shows it.
struct ConfigResponse {
  std::string project;
  std::string environment;
  models::DocumentTexts documents;  // compact texts of the document and its flattened map
  std::uint64_t property_count = 0;
  models::Timestamp updated_at{};
  // "get_config" and "resolve_version" only: the configuration's other versions, newest first.
  std::optional<std::vector<vault::OtherVersion>> other_versions;
  // A configuration whose file is damaged: this text, and the reply holds only the names as the
  // caller gave them, this text and the other versions.
  std::optional<std::string> damaged;
};

// The reply of "store_config".
struct StoreResponse {
  std::string project;
  std::string environment;
  std::uint64_t property_count = 0;
};

// The reply of "list_users".
struct UserListResponse {
  std::vector<models::User> users;
};

// Compact JSON, keys in field order; "updated_at" with the "+00:00" offset.
std::string reply_json(const UnlockResponse& reply);
std::string reply_json(const ConfigResponse& reply);
std::string reply_json(const StoreResponse& reply);
std::string reply_json(const UserListResponse& reply);
std::string reply_json(const models::User& user);
std::string reply_json(const std::vector<models::ProjectMeta>& projects);
std::string reply_json(const ProjectListResponse& reply);
std::string reply_json(const std::vector<vault::SearchResult>& results);
std::string reply_json(Unit);         // null
std::string reply_json(bool answer);  // true or false

}  // namespace tavrenok::commands
