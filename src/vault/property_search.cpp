#include <optional>

#include "base/unicode_text.hpp"
#include "models/role.hpp"
#include "vault/config_sealing.hpp"
#include "vault/look_ups.hpp"
#include "vault/vault_locks.hpp"
#include "vault/worker_pool.hpp"

namespace tavrenok::vault {

Result<std::vector<SearchResult>, VaultError> Vault::search_property(std::string_view query,
                                                                     const models::VaultManifest& manifest,
                                                                     Actor reader) const {
  const models::User* user = find_user(manifest, reader.username);
  if (user == nullptr) {
    return Err{VaultError::user_not_found(std::string(reader.username))};
  }
  const std::string needle = base::lower_case(query);

  struct Readable {
    const models::ProjectMeta* project;
    const models::EnvironmentMeta* environment;
  };
  std::vector<Readable> readable;
  for (const auto& project : manifest.projects) {
    for (const auto& environment : project.environments) {
      if (models::can_access_environment(user->role, environment.name)) {
        readable.push_back({&project, &environment});
      }
    }
  }

  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  // In the per-user form every opening is a key derivation; they are independent, so they run
  // side by side and the hits are put together in manifest order afterwards.
  std::vector<std::vector<SearchResult>> hits(readable.size());
  run_parallel(readable.size(), [&](std::size_t i) {
    const auto& [project, environment] = readable[i];
    auto entry = read_config(*lock, {project->name, environment->name}, reader, manifest,
                             models::EntryParts::WithoutData);
    if (!entry) {
      return;  // a configuration that cannot be read gives no hits
    }
    for (const auto& [key, value] : entry->flattened.items()) {
      if (base::lower_case(key).find(needle) != std::string::npos) {
        hits[i].push_back({project->name, environment->name, key, value});
      }
    }
  });

  std::vector<SearchResult> results;
  for (auto& list : hits) {
    for (auto& hit : list) {
      results.push_back(std::move(hit));
    }
  }
  return results;
}

}  // namespace tavrenok::vault
