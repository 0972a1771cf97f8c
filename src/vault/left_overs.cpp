#include "vault/left_overs.hpp"

#include <string>
#include <string_view>

#include "base/unicode_text.hpp"
#include "vault/file_changes.hpp"

namespace tavrenok::vault {

namespace {

constexpr std::string_view kManifestPrefix = "manifest_";
constexpr std::string_view kConfigPrefix = "config_";
constexpr std::string_view kSealedSuffix = ".enc";

// The user whose manifest copy or per-user file `name` is, if it is one.
std::optional<std::string_view> owner_of(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() + kSealedSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kSealedSuffix)) {
    return std::nullopt;
  }
  return name.substr(prefix.size(), name.size() - prefix.size() - kSealedSuffix.size());
}

bool lists_user(const models::VaultManifest& manifest, std::string_view username) {
  for (const auto& user : manifest.users) {
    if (user.username == username) return true;
  }
  return false;
}

class Sweep {
 public:
  explicit Sweep(FileSystem& fs) : fs_(fs), now_(std::chrono::system_clock::now()) {}

  // Clears the folder's own left-overs; `listed` tells whether a moved-aside entry of this name is
  // still listed. Returns the folders it holds that are not left-overs.
  template <typename Listed>
  std::vector<std::string> clear(const std::string& folder, Listed&& listed) {
    std::vector<std::string> inner;
    auto entries = fs_.list_folder(folder);
    if (!entries) return inner;
    for (const auto& entry : *entries) {
      const std::string path = folder + "/" + entry.name;
      if (!is_temporary_name(entry.name)) {
        if (entry.is_folder) inner.push_back(entry.name);
        continue;
      }
      if (auto original = removed_entry_name(entry.name)) {
        const std::string original_path = folder + "/" + *original;
        if (!listed(*original)) {
          (void)fs_.remove_tree(path);
        } else if (!fs_.exists(original_path)) {
          (void)fs_.rename(path, original_path);
        }
        continue;
      }
      if (!entry.is_folder && now_ - entry.modified > kLeftOverAge) {
        (void)fs_.remove_file(path);
      }
    }
    return inner;
  }

 private:
  FileSystem& fs_;
  std::chrono::system_clock::time_point now_;
};

}  // namespace

void clear_left_overs(const Vault& vault, const models::VaultManifest& manifest) {
  Sweep sweep(vault.file_system());
  const auto user_file_listed = [&](std::string_view prefix) {
    return [&manifest, prefix](std::string_view name) {
      const auto owner = owner_of(name, prefix);
      return owner && lists_user(manifest, *owner);
    };
  };
  sweep.clear(vault.vault_dir(), user_file_listed(kManifestPrefix));
  const std::string configs = vault.configs_dir();
  const auto projects = sweep.clear(configs, [](std::string_view) { return true; });
  for (const auto& project : projects) {
    const std::string project_folder = configs + "/" + project;
    // A moved-aside environment is never put back: the acting user's list may still hold one that
    // another admin removed. A removal that was stopped is thereby completed.
    const auto environments = sweep.clear(project_folder, [](std::string_view) { return false; });
    for (const auto& environment : environments) {
      sweep.clear(project_folder + "/" + environment, user_file_listed(kConfigPrefix));
    }
  }
}

}  // namespace tavrenok::vault
