#pragma once

// One home for the vault's names: where each file and folder lies below .vault, and the two ways in
// which names are compared. Vault's path methods (vault.hpp) are these, below its folder.

#include <optional>
#include <string>
#include <string_view>

#include "vault/config_name.hpp"

namespace tavrenok::vault {

// In the vault folder: its presence makes the folder a vault.
inline constexpr std::string_view kVaultFolder = ".vault";

// A project's or environment's folder is its name fully lower-cased (base::lower_case), so that
// names which differ only in case share one folder on every file system.
std::string folder_name(std::string_view name);
// The comparison wherever a name meets a folder, or what a folder holds: the names lower-case alike.
bool same_folder(std::string_view a, std::string_view b);
// The comparison wherever a manifest's names are looked up or told apart: equal length, equal bytes
// after folding only A to Z to a to z.
bool names_match(std::string_view a, std::string_view b);

// The configuration of the shared-key form, sealed under the vault key, in its environment's folder.
inline constexpr std::string_view kSharedConfigFile = "config.enc";
// The members record of the shared-key form, in .vault (members_record.hpp).
inline constexpr std::string_view kMembersFile = "members.enc";

// A user's manifest copy in .vault, and their own configuration file in an environment's folder:
// "manifest_<username>.enc" and "config_<username>.enc", the name unchanged.
std::string manifest_file(std::string_view username);
std::string user_config_file(std::string_view username);
// The user whose manifest copy, or own configuration file, the file name is, if it is one.
std::optional<std::string_view> manifest_owner(std::string_view file_name);
std::optional<std::string_view> user_config_owner(std::string_view file_name);
// Whether the file name is shaped like anybody's configuration file: config.enc or config_….enc.
bool is_config_file_name(std::string_view file_name);
// Whether the file name is the members record's, or of a copy a sync tool left beside it:
// "members…​.enc".
bool is_members_file_name(std::string_view file_name);

// Names relative to .vault, as a HeldVault takes them.
namespace layout {

inline constexpr std::string_view kConfigs = "configs";               // every project's folder
std::string project_folder(std::string_view project);                 // configs/<project's folder>
std::string config_folder(ConfigName name);                           // project_folder/<environment's folder>
std::string shared_config(ConfigName name);                           // config_folder/config.enc
std::string user_config(ConfigName name, std::string_view username);  // config_folder/config_<user>.enc

}  // namespace layout

}  // namespace tavrenok::vault
