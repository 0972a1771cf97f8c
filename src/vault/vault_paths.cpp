/*
 * Builds every name and path below .vault and parses per-user file names back to their owner. The
 * layout functions give paths relative to .vault, and Vault's path methods join them onto
 * vault_dir(), so both use the same lower-cased project and environment folders. Vault also reads
 * the file system's status error to tell whether its folder holds a vault.
 */
#include "vault/vault_paths.hpp"

#include <cerrno>
#include <utility>

#include "base/folder_walk.hpp"
#include "base/unicode_text.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {

namespace {

constexpr std::string_view kManifestPrefix = "manifest_";
constexpr std::string_view kUserConfigPrefix = "config_";
constexpr std::string_view kMembersPrefix = "members";
constexpr std::string_view kSealedSuffix = ".enc";

std::optional<std::string_view> owner_of(std::string_view name, std::string_view prefix) {
  // The name must be longer than prefix plus suffix, so the owner is never empty: "manifest_.enc"
  // gives nothing, while "manifest_ana.enc" gives "ana".
  if (name.size() <= prefix.size() + kSealedSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kSealedSuffix)) {
    return std::nullopt;
  }
  return name.substr(prefix.size(), name.size() - prefix.size() - kSealedSuffix.size());
}

}  // namespace

std::string folder_name(std::string_view name) { return base::lower_case(name); }

// Uses full lower-casing, unlike the ASCII-only folding of names_match, so the two can differ on
// non-ASCII names.
bool same_folder(std::string_view a, std::string_view b) { return folder_name(a) == folder_name(b); }

bool names_match(std::string_view a, std::string_view b) { return base::equal_ignoring_ascii_case(a, b); }

std::string manifest_file(std::string_view username) {
  // The username is used as given, with no lower-casing.
  return std::string(kManifestPrefix) + std::string(username) + std::string(kSealedSuffix);
}

std::string user_config_file(std::string_view username) {
  return std::string(kUserConfigPrefix) + std::string(username) + std::string(kSealedSuffix);
}

std::optional<std::string_view> manifest_owner(std::string_view file_name) {
  return owner_of(file_name, kManifestPrefix);
}

std::optional<std::string_view> user_config_owner(std::string_view file_name) {
  return owner_of(file_name, kUserConfigPrefix);
}

bool is_config_file_name(std::string_view file_name) {
  // config.enc needs its own test because it lacks the underscore of the per-user prefix.
  return file_name == kSharedConfigFile ||
         (file_name.starts_with(kUserConfigPrefix) && file_name.ends_with(kSealedSuffix));
}

bool is_members_file_name(std::string_view file_name) {
  // The prefix has no underscore or dot, so both "members.enc" and a sync copy such as "members
  // (1).enc" match.
  return file_name.starts_with(kMembersPrefix) && file_name.ends_with(kSealedSuffix);
}

namespace layout {

std::string project_folder(std::string_view project) {
  // Project "Web" gives configs/web.
  return base::join_path(kConfigs, folder_name(project));
}

std::string config_folder(ConfigName name) {
  return base::join_path(project_folder(name.project), folder_name(name.environment));
}

std::string shared_config(ConfigName name) { return base::join_path(config_folder(name), kSharedConfigFile); }

std::string user_config(ConfigName name, std::string_view username) {
  return base::join_path(config_folder(name), user_config_file(username));
}

}  // namespace layout

Vault::Vault(std::string path) : Vault(std::move(path), default_file_system()) {}

// fs_ keeps the address of `file_system`, which must therefore outlive this Vault.
Vault::Vault(std::string path, FileSystem& file_system) : path_(std::move(path)), fs_(&file_system) {}

std::string Vault::vault_dir() const { return base::join_path(path_, kVaultFolder); }

std::string Vault::configs_dir() const { return base::join_path(vault_dir(), layout::kConfigs); }

std::string Vault::project_dir(std::string_view project) const {
  return base::join_path(vault_dir(), layout::project_folder(project));
}

std::string Vault::config_dir(ConfigName name) const {
  return base::join_path(vault_dir(), layout::config_folder(name));
}

std::string Vault::manifest_path(std::string_view username) const {
  return base::join_path(vault_dir(), manifest_file(username));
}

std::string Vault::user_config_path(ConfigName name, std::string_view username) const {
  return base::join_path(vault_dir(), layout::user_config(name, username));
}

// Any status error, ENOENT or another, counts as absent here; holds_vault tells these cases apart.
bool Vault::exists() const { return fs_->status_error(vault_dir()) == 0; }

Result<bool, VaultError> Vault::holds_vault() const {
  const int error = fs_->status_error(vault_dir());
  // Only a missing .vault means "no vault". Any other error, such as a permission failure, is
  // reported instead of read as false.
  if (error == 0 || error == ENOENT) {
    return error == 0;
  }
  return Err{VaultError::io_failed("cannot read the folder " + path_ + ": " +
                                   VaultError::io_failed(error).detail())};
}

}  // namespace tavrenok::vault
