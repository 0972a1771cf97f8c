#pragma once

// A handle on one vault folder; every operation on the vault is a method of it. Each section of
// the class names the file that implements it.
//
// Layout under the vault folder:
//   .vault/                                  its presence makes the folder a vault
//   .vault/manifest_<user>.enc               one sealed manifest copy per user
//   .vault/configs/<project>/<environment>/  config.enc (shared-key form) or config_<user>.enc
//
// Changing operations take the signed-in user as an Actor: the acting user is the user of that
// name, provided the passphrase's fingerprint is theirs. Each reads and writes under one exclusive
// flock on .vault (reading operations hold a shared one), so two processes never interleave a
// change. Under it, a change first brings the caller's OpenManifest up to date with the acting
// user's copy on disk, then works on a copy of it, seals every file it will write, and only then
// touches the disk; it hands the manifest back changed only on success, and puts back what it
// changed on disk when a later step fails.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/config_entry.hpp"
#include "models/json_io.hpp"
#include "models/records.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/actor.hpp"
#include "vault/config_name.hpp"
#include "vault/file_system.hpp"
#include "vault/open_manifest.hpp"
#include "vault/search_result.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// One configuration file to seal and write.
struct ConfigWrite {
  ConfigName name;
  std::string_view entry_json;  // the ConfigEntry as compact JSON
  std::string_view vault_key;   // not empty: config.enc under this key; empty: the owner's own file
  Actor owner;                  // whose config_<name>.enc, sealed under their passphrase
};

// A configuration as a change wrote it, with the compact texts of its documents as written.
struct StoredConfig {
  models::ConfigEntry entry;
  models::DocumentTexts documents;
  // A change that left the configuration damaged (a discard beside it): `entry` holds only its names.
  bool damaged = false;
};

// Another version of a configuration, as a sync tool leaves one beside its file.
struct OtherVersion {
  std::string id;  // stable while the version's file is unchanged; names no path
  models::Timestamp updated_at;
  std::uint64_t property_count = 0;
};

// Changes a stored configuration in place, or refuses; a refusal stores nothing. The stored
// entry comes without its flattened map, which is written anew from the changed document.
using ConfigEdit = std::function<Status<VaultError>(models::ConfigEntry& stored)>;

class Vault {
 public:
  // --- the handle (vault_paths.cpp) -------------------------------------------------------------

  // The path is kept exactly as given: not trimmed, not made absolute, not resolved.
  explicit Vault(std::string path);
  // For tests: the same handle reaching the disk through `file_system`.
  Vault(std::string path, FileSystem& file_system);

  const std::string& path() const noexcept { return path_; }
  // The seam through which every operation reaches the disk.
  FileSystem& file_system() const noexcept { return *fs_; }

  // --- paths (vault_paths.cpp; touch no file, cannot fail) ---------------------------------
  // The names below .vault are those of vault_paths.hpp.

  std::string vault_dir() const;    // <vault folder>/.vault
  std::string configs_dir() const;  // <vault folder>/.vault/configs
  // <configs>/<project's folder>
  std::string project_dir(std::string_view project) const;
  // <configs>/<project's folder>/<environment's folder>
  std::string config_dir(ConfigName name) const;
  // <vault folder>/.vault/manifest_<username>.enc, the name unchanged
  std::string manifest_path(std::string_view username) const;
  // config_dir(name)/config_<username>.enc, the name unchanged
  std::string user_config_path(ConfigName name, std::string_view username) const;

  // --- whether there is a vault (vault_paths.cpp; read the status of .vault, take no lock) ---------

  // True when the status of .vault can be read (following links). Never fails.
  bool exists() const;
  // Whether the folder holds a vault: true as exists, false when nothing is at .vault, and an
  // error naming the folder when it cannot be looked into (unreadable, or not a folder).
  Result<bool, VaultError> holds_vault() const;

  // --- creation and manifest copies (manifest_copies.cpp) --------------------------------------

  // Creates the vault in the shared-key form with `admin_name` (lower-cased) as its only user.
  Result<OpenManifest, VaultError> initialize(std::string_view admin_name, std::string_view passphrase) const;
  // Opens the copy of `username` (as stored; not lower-cased here). In the shared-key form the
  // members record (members_record.hpp) holds: a user it says was removed is not found, and the
  // users are those it holds.
  Result<OpenManifest, VaultError> load_manifest(std::string_view username,
                                                 std::string_view passphrase) const;
  // Brings the manifest's users in line with the members record, writing nothing.
  Status<VaultError> look_at_members(OpenManifest& manifest) const;
  // Writes the acting user's copy of `manifest`, whatever the copy on disk holds.
  Status<VaultError> save_manifest(const models::VaultManifest& manifest, Actor actor) const;
  // The user stored as the actor's name when the passphrase's fingerprint is theirs; otherwise
  // InvalidPassphrase. The pointer is into `manifest`'s user list.
  static Result<const models::User*, VaultError> find_user_by_passphrase(
      const models::VaultManifest& manifest, Actor actor);

  // --- configuration files (config_files.cpp) ------------------------------------------------

  // Seals the entry and writes it: config.enc under the vault key when one is given, else the
  // owner's config_<name>.enc under their passphrase.
  Status<VaultError> write_config(const ConfigWrite& write) const;
  // Reads a configuration for the user stored as `reader.username` (exact match). A file that does
  // not open as an entry, or holds one that belongs in another folder (entry_place.hpp), is
  // DamagedConfig.
  Result<models::ConfigEntry, VaultError> get_config(ConfigName name, const models::VaultManifest& manifest,
                                                     Actor reader) const;
  // Every write here refuses, writing nothing, a configuration that another user stored but the
  // acting user's copy does not list (UnlistedConfig), and a project or environment name that it
  // would newly create when the name has misleading characters (name_check.hpp).

  // Admin only: stores the document and adds the project and environment to the index if new.
  Result<StoredConfig, VaultError> store_config(ConfigName name, nlohmann::json document,
                                                OpenManifest& manifest, Actor actor) const;
  // Admin or Editor: reads the stored configuration, lets `edit` change it and writes it back,
  // all within one exclusive hold; updates an index entry only when it exists.
  Result<StoredConfig, VaultError> edit_config(ConfigName name, const ConfigEdit& edit,
                                               OpenManifest& manifest, Actor actor) const;
  // Admin or Editor: rewrites the document; updates an index entry only when it exists. With
  // `expected_updated_at`, refuses with ChangedSinceOpened and writes nothing when the stored
  // configuration's "updated_at" is another, as compared within the hold.
  Result<StoredConfig, VaultError> replace_config(
      ConfigName name, nlohmann::json document, OpenManifest& manifest, Actor actor,
      std::optional<models::Timestamp> expected_updated_at = std::nullopt) const;

  // --- other versions (other_versions.cpp; resolve_version in config_files.cpp) -----------------

  // A file in the configuration's folder, other than its configuration file and temporary files,
  // is another version when it opens for the reader as an entry that belongs in the folder
  // (entry_place.hpp). Newest first; the reader's access is checked as for get_config. The session
  // remembers the files that did not open, and reads them again only once they have changed.
  Result<std::vector<OtherVersion>, VaultError> other_versions(ConfigName name, OpenManifest& manifest,
                                                               Actor reader) const;
  // The entry of the version of that id, read only; VersionNotFound when there is none.
  Result<models::ConfigEntry, VaultError> get_other_version(ConfigName name, std::string_view id,
                                                            OpenManifest& manifest, Actor reader) const;
  // Admin or Editor, within one change: `keep` makes the version's document the configuration (as a
  // replace does) and removes its file; otherwise only its file is removed. Returns the
  // configuration as it is afterwards. An unknown id is refused with VersionNotFound, changing nothing.
  // With `expected_updated_at`, a keep or a discard is refused with ChangedSinceOpened, changing
  // nothing, when the stored configuration's "updated_at" is another, as compared within the change,
  // or when it is damaged (it has none). Without it, a keep repairs a damaged configuration and a
  // discard beside one leaves it damaged.
  Result<StoredConfig, VaultError> resolve_version(
      ConfigName name, std::string_view id, bool keep, OpenManifest& manifest, Actor actor,
      std::optional<models::Timestamp> expected_updated_at = std::nullopt) const;

  // --- projects and environments (project_changes.cpp) ---------------------------------------

  // Admin only: renames the project (new name trimmed) and moves its folder. In the shared-key form
  // its files are sealed again under the new name before the folder moves, and the copy is written
  // last; in the per-user form the copy is written first. A listed project whose folder is missing is
  // refused, unless the folder is already under the new name (a rename that was stopped before its
  // copy was written) or, in the per-user form, the project is listed under the new name with its
  // folder under the old one (one stopped after): then the rename is completed.
  Status<VaultError> rename_project(std::string_view old_name, std::string_view new_name,
                                    OpenManifest& manifest, Actor actor) const;
  // Admin only: removes the environment's folder and index entry, and the project when it is left empty.
  Status<VaultError> delete_environment(ConfigName name, OpenManifest& manifest, Actor actor) const;

  // --- the folder's configurations (folder_look.cpp) ------------------------------------------

  // Makes the session's project list from the folder: every environment folder whose configuration
  // file opens for the reader (config.enc under the vault key, else the reader's own file) as an
  // entry that belongs there (entry_place.hpp), with the counts and times of the entry itself; see
  // list_found for the order. A file that does not, is damaged: it is listed, marked so, to an
  // admin or editor who may read its environment, and left out for everyone else. The files beside each
  // configuration file are judged as its other versions on the way. Files unchanged since the manifest's last
  // look are not opened again. Writes nothing. `listing`: the folders as list_environment_folders gave them a
  // moment before, else they are listed now under the same hold of the lock.
  Status<VaultError> look_at_folder(OpenManifest& manifest, Actor reader,
                                    const FolderListing* listing = nullptr) const;
  // Lists what a look opens from, without opening a file or needing a key: unlock lists while the
  // passphrase's key is derived.
  Result<FolderListing, VaultError> list_environment_folders() const;
  // How many other versions of the configuration the session's last look found beside it; 0 when it
  // found none or the reader may not read the configuration.
  std::size_t count_other_versions(ConfigName name, const OpenManifest& manifest, Actor reader) const;
  // Whether the session's last look listed the configuration as damaged.
  bool is_damaged(ConfigName name, const OpenManifest& manifest) const;

  // --- search (property_search.cpp) ----------------------------------------------------------

  // Every property whose lower-cased key path contains the lower-cased query, over the
  // configurations that the user stored as `reader.username` may read, in manifest order.
  Result<std::vector<SearchResult>, VaultError> search_property(std::string_view query,
                                                                const models::VaultManifest& manifest,
                                                                Actor reader) const;

  // --- users (user_management.cpp) -----------------------------------------------------------

  // Admin only: adds the user (name lower-cased) and writes their manifest copy; in the per-user
  // form also re-seals for them the acting admin's files of the environments the new role may read.
  // A name whose copy is in the folder is refused, unless the members record says it was removed.
  // In the shared-key form every addition and removal is written to the members record.
  Result<models::User, VaultError> add_user(std::string_view new_username, models::Role role,
                                            std::string_view new_passphrase, OpenManifest& manifest,
                                            Actor actor) const;
  // Admin only, when the members record is damaged, missing or older than the admin's copy: writes
  // it anew with the users of the admin's copy (what opened of it holding over the copy) as the
  // members, and removes every other name it held and every other user with a copy in the folder.
  // Then opens the copy as load_manifest does. `username` as stored.
  Result<OpenManifest, VaultError> repair_members(std::string_view username,
                                                  std::string_view passphrase) const;
  // Admin only: removes the user (name lower-cased) with their per-user files and manifest copy.
  // An admin who removes themself gets no copy written.
  Status<VaultError> remove_user(std::string_view username, OpenManifest& manifest, Actor actor) const;

 private:
  std::string path_;
  FileSystem* fs_;
};

}  // namespace tavrenok::vault
