#include "vault/left_overs.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "base/folder_walk.hpp"
#include "vault/file_bounds.hpp"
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

// What the files a folder's changes stage (FileChanges::write_file) replace there: of which kind, and
// the file beside which one that must stay is kept as an arrival.
struct StagedFor {
  WrittenKind kind;
  std::string_view file;
};

class Sweep {
 public:
  explicit Sweep(const HeldVault& vault) : vault_(vault), now_(std::chrono::system_clock::now()) {}

  // Clears the folder's own left-overs; `listed` tells whether a moved-aside entry of this name is
  // still listed, `staged` what a staged file here replaced, if any. Returns the folders it holds
  // that are not left-overs.
  template <typename Listed>
  std::vector<std::string> clear(const std::string& folder, Listed&& listed,
                                 std::optional<StagedFor> staged = std::nullopt) {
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
        if (staged && is_staged_name(entry.name)) {
          clear_staged(folder, entry, *entries, *staged);
        } else {
          (void)vault_.remove_file(path);
        }
      }
    }
    return inner;
  }

 private:
  // A change stopped between swapping its file into place and telling what it displaced leaves that
  // under the staged name, and a teammate's file that arrived meanwhile must not be lost: what is
  // neither the change's own content nor what it saw nor a file the folder holds is kept as an
  // arrival. One that cannot be read stays for the next change; one the program cannot have written
  // of the kind is no such file.
  void clear_staged(const std::string& folder, const FolderEntry& entry,
                    const std::vector<FolderEntry>& entries, const StagedFor& staged) {
    const std::string path = base::join_path(folder, entry.name);
    if (!may_be_written(entry, staged.kind)) {
      (void)vault_.remove_file(path);
      return;
    }
    auto content = vault_.read_file(path);
    if (!content) return;
    if (holds_its_changes_own(entry.name, *content) || held_beside(folder, entries, *content)) {
      (void)vault_.remove_file(path);
    } else {
      (void)vault_.rename(path, arrived_name(base::join_path(folder, staged.file)));
    }
  }

  // Whether a file of the folder that is no left-over holds these bytes.
  bool held_beside(const std::string& folder, const std::vector<FolderEntry>& entries,
                   const std::string& content) const {
    for (const auto& other : entries) {
      if (!other.is_regular || is_temporary_name(other.name) || other.size != content.size()) continue;
      auto bytes = vault_.read_file(base::join_path(folder, other.name));
      if (bytes && *bytes == content) return true;
    }
    return false;
  }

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
  sweep.clear("", user_file_listed(manifest_owner), StagedFor{WrittenKind::Members, kMembersFile});
  const std::string configs(layout::kConfigs);
  const auto projects = sweep.clear(configs, [](std::string_view) { return true; });
  for (const auto& project : projects) {
    const std::string project_folder = base::join_path(configs, project);
    // A moved-aside environment is never put back: the acting user's list may still hold one that
    // another admin removed. A removal that was stopped is thereby completed.
    const auto environments = sweep.clear(project_folder, [](std::string_view) { return false; });
    for (const auto& environment : environments) {
      sweep.clear(base::join_path(project_folder, environment), user_file_listed(user_config_owner),
                  StagedFor{WrittenKind::Config, kSharedConfigFile});
    }
  }
}

}  // namespace tavrenok::vault
