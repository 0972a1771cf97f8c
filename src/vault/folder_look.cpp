/*
 * Builds the vault's picture of which configuration files exist and what they hold. list_folders
 * lists every environment folder under the configs folder, one project folder per worker, under a
 * read lock. look_at_folder picks in each folder the file the reader opens and the files beside
 * it. It reuses a summary from the previous look when the file's identity is unchanged and
 * decrypts the rest in parallel. It then decides which configurations belong and which count as
 * damaged, and list_found merges them with the manifest's known projects; is_damaged and
 * count_other_versions later read the stored look by "project folder/environment folder" keys.
 */
#include "vault/folder_look.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <set>

#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/permissions.hpp"
#include "vault/config_sealing.hpp"
#include "vault/entry_place.hpp"
#include "vault/look_ups.hpp"
#include "vault/name_check.hpp"
#include "vault/other_versions.hpp"
#include "vault/sync_transfer_names.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"
#include "vault/worker_pool.hpp"

namespace tavrenok::vault {

namespace {

// `name` when it belongs in `folder`, else the folder's own name: in the per-user form a renamed
// project's entries in other members' files keep the name they were stored under.
std::string name_for(const std::string& name, const std::string& folder) {
  // An entry still stored under an old name that no longer maps to the folder it sits in is listed
  // under that folder's name instead.
  return folder_name(name) == folder ? name : folder;
}

// The name of a project folder that no known project takes: that of the first entry found in it
// whose project fits the folder, else the folder's own. Entries of a rename that was stopped part of
// the way may carry the name of the folder the project is moving to or from.
std::string project_name_for(const std::vector<const FoundConfig*>& group) {
  // The group comes from rest_of, oldest first, so the oldest fitting, undamaged entry names the
  // project.
  for (const FoundConfig* config : group) {
    if (!config->damaged && folder_name(config->entry.project) == config->project_folder) {
      return config->entry.project;
    }
  }
  // Never empty: each group is built by rest_of for a found index not yet used, so it holds at
  // least that entry.
  return group.front()->project_folder;
}

// The name is chosen by the caller; only the counts and times come from the decrypted summary.
models::EnvironmentMeta environment_of(std::string name, const models::EntrySummary& entry) {
  return {std::move(name), entry.property_count, entry.stored_at, entry.updated_at};
}

// Used with stable_sort, so entries stored at the same instant keep their found order.
bool earlier(const FoundConfig* a, const FoundConfig* b) { return a->entry.stored_at < b->entry.stored_at; }

// The configuration file of one environment folder that the reader opens: config.enc under the
// vault key, else the reader's own file.
const FolderEntry* reader_file(const std::vector<FolderEntry>& entries, bool shared_key,
                               const std::string& own_name) {
  // With a shared key, config.enc is returned at once even when the reader's own file is also
  // there; the own file is only the fallback. Non-regular or oversized entries are skipped, so a
  // link of either name is never picked.
  const FolderEntry* own = nullptr;
  for (const auto& entry : entries) {
    if (!entry.is_regular || entry.size > kMaxVaultFileSize) continue;
    if (shared_key && entry.name == kSharedConfigFile) return &entry;
    if (entry.name == own_name) own = &entry;
  }
  return own;
}

// Two listings give equal identities only when all five fields match: a rewrite in place that
// restores the modification time still changes the status change time, so the file is opened
// again.
FileIdentity identity_of(const FolderEntry& entry) {
  const auto nanoseconds = [](std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  };
  return {entry.device, entry.inode, entry.size, nanoseconds(entry.modified), nanoseconds(entry.changed)};
}

// The folders in `folder` that may hold vault entries.
std::vector<std::string> inner_folders(const HeldVault& vault, const std::string& folder) {
  // A folder that cannot be listed yields no names, so an unreadable project folder adds nothing
  // instead of failing the whole look.
  std::vector<std::string> names;
  auto entries = vault.list_folder(folder);
  if (!entries) return names;
  for (const auto& entry : *entries) {
    if (entry.is_folder && !is_temporary_name(entry.name)) names.push_back(entry.name);
  }
  return names;
}

// Each project folder is listed on a worker of its own: a look lists every environment folder.
Result<FolderListing, VaultError> list_folders(const HeldVault& vault) {
  const std::string configs(layout::kConfigs);
  std::vector<FolderListing> per_project;
  // A missing configs folder gives an empty listing; only a failure to list an existing one is
  // passed up.
  if (vault.exists(configs)) {
    auto projects = vault.list_folder(configs);
    if (!projects) {
      return pass_up(projects);
    }
    std::vector<std::string> project_folders;
    for (const auto& project : *projects) {
      if (project.is_folder && !is_temporary_name(project.name)) project_folders.push_back(project.name);
    }
    // Sized before the workers start, so each worker writes only its own slot i and needs no lock;
    // joining the slots in folder order keeps the result independent of scheduling.
    per_project.resize(project_folders.size());
    run_parallel(project_folders.size(), [&](std::size_t i) {
      const std::string& project = project_folders[i];
      const std::string project_path = base::join_path(configs, project);
      for (auto& environment : inner_folders(vault, project_path)) {
        auto files = vault.list_folder(base::join_path(project_path, environment));
        // An environment folder that cannot be listed is left out.
        if (files) per_project[i].push_back({project, std::move(environment), std::move(*files)});
      }
    });
  }
  FolderListing listing;
  for (auto& folders : per_project) {
    std::move(folders.begin(), folders.end(), std::back_inserter(listing));
  }
  return listing;
}

}  // namespace

std::vector<models::ProjectMeta> list_found(const std::vector<models::ProjectMeta>& known,
                                            const std::vector<FoundConfig>& found) {
  // Marks each found configuration once it is taken, so no configuration is listed under two
  // environments or projects.
  std::vector<bool> used(found.size(), false);
  std::vector<models::ProjectMeta> projects;
  // The found configurations of one project folder that no known environment took, oldest first.
  const auto rest_of = [&](const std::string& folder) {
    std::vector<const FoundConfig*> rest;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (!used[i] && found[i].project_folder == folder) {
        used[i] = true;
        rest.push_back(&found[i]);
      }
    }
    std::stable_sort(rest.begin(), rest.end(), earlier);
    return rest;
  };
  for (const auto& project : known) {
    const std::string folder = folder_name(project.name);
    models::ProjectMeta listed{project.name, {}, project.created_at};
    for (const auto& environment : project.environments) {
      const std::string environment_folder = folder_name(environment.name);
      // The first unused configuration in the matching folders is taken. A damaged one keeps the
      // known environment's metadata, since its summary holds only placeholders.
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (!used[i] && found[i].project_folder == folder &&
            found[i].environment_folder == environment_folder) {
          used[i] = true;
          listed.environments.push_back(found[i].damaged ? environment
                                                         : environment_of(environment.name, found[i].entry));
          break;
        }
      }
    }
    // Configurations in this project's folder that no known environment claimed are appended after
    // the known environments.
    for (const FoundConfig* rest : rest_of(folder)) {
      listed.environments.push_back(
          environment_of(name_for(rest->entry.environment, rest->environment_folder), rest->entry));
    }
    // A known project with no configuration found on disk is dropped from the listing.
    if (!listed.environments.empty()) projects.push_back(std::move(listed));
  }
  // rest_of marks the whole folder used, so later indices of the same folder are skipped: one
  // group per leftover project folder.
  std::vector<std::vector<const FoundConfig*>> added;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!used[i]) added.push_back(rest_of(found[i].project_folder));
  }
  // Leftover projects are ordered by their oldest configuration; each group is already sorted, so
  // front() is that oldest.
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return earlier(a.front(), b.front()); });
  for (const auto& group : added) {
    const FoundConfig& first = *group.front();
    // The project's creation time is taken as the stored time of its oldest configuration.
    models::ProjectMeta listed{project_name_for(group), {}, first.entry.stored_at};
    for (const FoundConfig* config : group) {
      listed.environments.push_back(
          environment_of(name_for(config->entry.environment, config->environment_folder), config->entry));
    }
    projects.push_back(std::move(listed));
  }
  return projects;
}

// Appends to `session` every project of `copy` whose name matches none there, and adds unmatched
// environments to projects that do match. It leaves the existing entries as they are.
void add_unlisted(std::vector<models::ProjectMeta>& session, const std::vector<models::ProjectMeta>& copy) {
  for (const auto& project : copy) {
    auto listed = std::find_if(session.begin(), session.end(), [&](const models::ProjectMeta& p) {
      return names_match(p.name, project.name);
    });
    if (listed == session.end()) {
      session.push_back(project);
      continue;
    }
    for (const auto& environment : project.environments) {
      const bool has = std::any_of(listed->environments.begin(), listed->environments.end(),
                                   [&](const auto& e) { return names_match(e.name, environment.name); });
      if (!has) listed->environments.push_back(environment);
    }
  }
}

Result<FolderListing, VaultError> Vault::list_environment_folders() const {
  // The lock is held while listing, and the listing is returned after it is released.
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  return list_folders(*lock);
}

Status<VaultError> Vault::look_at_folder(OpenManifest& manifest, Actor reader,
                                         const FolderListing* listing) const {
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FolderListing listed_now;
  // A caller's listing is used as given. Otherwise one is made under this lock and kept in
  // listed_now, which outlives every use of the pointer.
  if (listing == nullptr) {
    auto listed = list_folders(*lock);
    if (!listed) {
      return pass_up(listed);
    }
    listed_now = std::move(*listed);
    listing = &listed_now;
  }
  // A vault key that does not parse leaves `key` empty: files under the key are then never opened
  // and, being unopenable, never listed as damaged.
  const bool shared_key = !manifest.vault_key.empty();
  std::optional<crypto::Key> key;
  if (shared_key) {
    if (auto parsed = crypto::Key::from_base64(manifest.vault_key)) key = std::move(*parsed);
  }
  const std::string own_name = user_config_file(reader.username);

  // One file of an environment folder, by its path below the configs folder.
  struct File {
    std::string path;
    FileIdentity identity;
    bool under_key = false;  // sealed under the vault key, else under the reader's passphrase
    std::optional<models::EntrySummary> entry;
    bool to_open = true;
    bool gone = false;  // removed since the folder was listed: neither found nor damaged
  };
  // A file whose identity matches the previous look's record keeps that summary and is not read or
  // decrypted again.
  const auto file_of = [](std::string path, const FolderEntry& entry, bool under_key,
                          const std::map<std::string, FolderLook::Seen>& before) {
    File file{std::move(path), identity_of(entry), under_key, std::nullopt, true, false};
    if (auto seen = before.find(file.path); seen != before.end() && seen->second.identity == file.identity) {
      file.entry = seen->second.entry;
      file.to_open = false;
    }
    return file;
  };
  // An environment folder with a configuration file for the reader, and the files beside it.
  struct Folder {
    std::string project;
    std::string environment;
    File config;
    std::vector<File> beside;
    std::chrono::system_clock::time_point modified;  // the configuration file's
  };
  std::vector<Folder> folders;
  for (const auto& listed : *listing) {
    const FolderEntry* config = reader_file(listed.files, shared_key, own_name);
    if (config == nullptr) continue;
    // Files are keyed by their path below the configs folder, "project/environment/file", the same
    // keys the next look compares against.
    const std::string prefix = listed.project + "/" + listed.environment + "/";
    Folder folder{
        listed.project,
        listed.environment,
        file_of(prefix + config->name, *config, config->name == kSharedConfigFile, manifest.look.files),
        {},
        config->modified};
    for (const auto& other : listed.files) {
      // Only regular files of bounded size are read, as the versions' own reader does.
      if (!other.is_regular || other.size > kMaxVaultFileSize || is_temporary_name(other.name) ||
          is_sync_transfer_name(other.name) || is_configuration_file(other.name, key.has_value(), manifest)) {
        continue;
      }
      // Files beside the config are read under the vault key when there is one, else under the
      // reader's passphrase.
      folder.beside.push_back(file_of(prefix + other.name, other, key.has_value(), manifest.look.beside));
    }
    folders.push_back(std::move(folder));
  }

  // Pointers into `folders`, which is not resized after this point, so each worker fills its own
  // File in place.
  std::vector<File*> to_open;
  for (auto& folder : folders) {
    if (folder.config.to_open) to_open.push_back(&folder.config);
    for (auto& other : folder.beside) {
      if (other.to_open) to_open.push_back(&other);
    }
  }
  run_parallel(to_open.size(), [&](std::size_t i) {
    File& file = *to_open[i];
    if (file.under_key && !key) return;
    auto sealed = read_text(*lock, base::join_path(layout::kConfigs, file.path));
    if (!sealed) {
      // Only a file that vanished counts as gone; any other read failure leaves it without an
      // entry, like a file that fails to decrypt.
      file.gone = sealed.error().os_error() == ENOENT;
      return;
    }
    auto opened = file.under_key ? crypto::decrypt_with_key(*sealed, *key)
                                 : crypto::decrypt(*sealed, reader.passphrase);
    if (!opened) return;
    // The decrypted text is wiped when this worker's step ends, after the summary has been read
    // out of it.
    base::WipeOnExit wipe_text(*opened);
    file.entry = models::read_entry_summary(*opened);
  });

  // A project folder is there when it holds an environment folder: one without any holds no file.
  std::set<std::string_view> project_folders;
  // Only project folders with at least one listed environment folder count as existing when
  // deciding whether an entry belongs.
  for (const auto& listed : *listing) project_folders.insert(listed.project);
  const ProjectFolderExists project_folder_exists = [&project_folders](std::string_view folder) {
    return project_folders.contains(folder);
  };
  // Only those who may repair a damaged configuration see it listed, and only where they may read.
  const models::User* user = find_user(manifest, reader.username);
  // Damaged files are shown only to a user who may update configurations and may read this
  // environment folder.
  const auto lists_damaged = [user](const std::string& environment_folder) {
    return user != nullptr && !models::refusal(user->role, models::Action::UpdateConfig) &&
           !models::read_refusal(user->role, environment_folder);
  };

  FolderLook look;
  look.done = true;
  std::vector<FoundConfig> found;
  for (auto& folder : folders) {
    const auto& config = folder.config.entry;
    const EntryPlace place{folder.project, folder.environment, folder.config.under_key};
    const bool belongs =
        config && entry_belongs(config->project, config->environment, place, project_folder_exists);
    // Without a usable vault key config.enc is opened by nobody, as read_config takes none.
    const bool unopenable = folder.config.under_key && !key;
    // A gone file is left out of the look entirely, so the next look opens it again if it
    // reappears.
    if (folder.config.gone) continue;
    if (belongs || (!unopenable && lists_damaged(folder.environment))) {
      // Counts the files beside the config whose own summary places them in this same environment.
      const auto counted = std::count_if(folder.beside.begin(), folder.beside.end(), [&](const File& other) {
        return other.entry &&
               entry_belongs(other.entry->project, other.entry->environment, place, project_folder_exists);
      });
      const std::string by_folders = folder.project + "/" + folder.environment;
      look.other_versions.emplace(by_folders, static_cast<std::size_t>(counted));
      if (belongs) {
        found.push_back({folder.project, folder.environment, *config, false});
      } else {
        // The damaged placeholder has no properties and takes the config file's modification time
        // for both its stored and updated times.
        const auto modified = std::chrono::time_point_cast<std::chrono::nanoseconds>(folder.modified);
        found.push_back({folder.project,
                         folder.environment,
                         {folder.project, folder.environment, 0, modified, modified},
                         true});
        look.damaged.insert(by_folders);
      }
    }
    // Files seen are recorded whether or not they belong, so an unchanged file is not decrypted
    // again by the next look.
    look.files.emplace(std::move(folder.config.path),
                       FolderLook::Seen{folder.config.identity, std::move(folder.config.entry)});
    for (auto& other : folder.beside) {
      look.beside.emplace(std::move(other.path), FolderLook::Seen{other.identity, std::move(other.entry)});
    }
  }
  // Known projects are matched first, and only then are configurations no known environment takes
  // added.
  manifest.projects = list_found(manifest.projects, found);
  manifest.look = std::move(look);
  return Unit{};
}

bool Vault::is_damaged(ConfigName name, const OpenManifest& manifest) const {
  // Builds the same key that look_at_folder stored, with folder_name applied to both parts, so it
  // works only after a look has been taken.
  return manifest.look.damaged.contains(folder_name(name.project) + "/" + folder_name(name.environment));
}

std::size_t Vault::count_other_versions(ConfigName name, const OpenManifest& manifest, Actor reader) const {
  // A reader refused this configuration is told of no other versions, instead of seeing the stored
  // count.
  if (refuse_reader(name, reader, manifest)) return 0;
  const auto counted =
      manifest.look.other_versions.find(folder_name(name.project) + "/" + folder_name(name.environment));
  return counted == manifest.look.other_versions.end() ? 0 : counted->second;
}

}  // namespace tavrenok::vault
