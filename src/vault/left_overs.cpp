#include "vault/left_overs.hpp"

#include <string>
#include <string_view>

#include "base/folder_walk.hpp"
#include "vault/file_changes.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

bool lists_user(const models::VaultManifest& manifest, std::string_view username) {
  for (const auto& user : manifest.users) {
    if (user.username == username) return true;
  }
  return false;
}

class Sweep {
 public:
  explicit Sweep(const HeldVault& vault) : vault_(vault), now_(std::chrono::system_clock::now()) {}

  // Clears the folder's own left-overs; `listed` tells whether a moved-aside entry of this name is
  // still listed. Returns the folders it holds that are not left-overs.
  template <typename Listed>
  std::vector<std::string> clear(const std::string& folder, Listed&& listed) {
    std::vector<std::string> inner;
    auto entries = vault_.list_folder(folder);
    if (!entries) return inner;
    for (const auto& entry : *entries) {
      const std::string path = base::join_path(folder, entry.name);
      if (!is_temporary_name(entry.name)) {
        if (entry.is_folder) inner.push_back(entry.name);
        continue;
      }
      if (auto original = removed_entry_name(entry.name)) {
        const std::string original_path = base::join_path(folder, *original);
        if (!listed(*original)) {
          (void)vault_.remove_tree(path);
        } else if (!vault_.exists(original_path)) {
          (void)vault_.rename(path, original_path);
        }
        continue;
      }
      if (!entry.is_folder && now_ - entry.modified > kLeftOverAge) {
        (void)vault_.remove_file(path);
      }
    }
    return inner;
  }

 private:
  const HeldVault& vault_;
  std::chrono::system_clock::time_point now_;
};

}  // namespace

void clear_left_overs(const HeldVault& vault, const models::VaultManifest& manifest) {
  Sweep sweep(vault);
  const auto user_file_listed = [&manifest](auto owner_of) {
    return [&manifest, owner_of](std::string_view name) {
      const auto owner = owner_of(name);
      return owner && lists_user(manifest, *owner);
    };
  };
  sweep.clear("", user_file_listed(manifest_owner));
  const std::string configs(layout::kConfigs);
  const auto projects = sweep.clear(configs, [](std::string_view) { return true; });
  for (const auto& project : projects) {
    const std::string project_folder = base::join_path(configs, project);
    // A moved-aside environment is never put back: the acting user's list may still hold one that
    // another admin removed. A removal that was stopped is thereby completed.
    const auto environments = sweep.clear(project_folder, [](std::string_view) { return false; });
    for (const auto& environment : environments) {
      sweep.clear(base::join_path(project_folder, environment), user_file_listed(user_config_owner));
    }
  }
}

}  // namespace tavrenok::vault
