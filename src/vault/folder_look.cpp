#include "vault/folder_look.hpp"

#include <algorithm>
#include <optional>

#include "base/unicode_text.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault.hpp"
#include "vault/vault_locks.hpp"
#include "vault/worker_pool.hpp"

namespace tavrenok::vault {

namespace {

constexpr std::string_view kSharedFile = "config.enc";

// `name` when it belongs in `folder`, else the folder's own name: a renamed project's entries keep
// the name they were stored under.
std::string name_for(const std::string& name, const std::string& folder) {
  return base::lower_case(name) == folder ? name : folder;
}

models::EnvironmentMeta environment_of(std::string name, const models::EntrySummary& entry) {
  return {std::move(name), entry.property_count, entry.stored_at, entry.updated_at};
}

bool earlier(const FoundConfig* a, const FoundConfig* b) { return a->entry.stored_at < b->entry.stored_at; }

// The configuration file of one environment folder that the reader opens: config.enc under the
// vault key, else the reader's own file.
const FolderEntry* reader_file(const std::vector<FolderEntry>& entries, bool shared_key,
                               const std::string& own_name) {
  const FolderEntry* own = nullptr;
  for (const auto& entry : entries) {
    if (!entry.is_regular || entry.size > kMaxVaultFileSize) continue;
    if (shared_key && entry.name == kSharedFile) return &entry;
    if (entry.name == own_name) own = &entry;
  }
  return own;
}

FileIdentity identity_of(const FolderEntry& entry) {
  return {entry.device, entry.inode, entry.size,
          std::chrono::duration_cast<std::chrono::nanoseconds>(entry.modified.time_since_epoch()).count()};
}

// The folders below `path` that may hold vault entries.
std::vector<std::string> inner_folders(FileSystem& fs, const std::string& path) {
  std::vector<std::string> names;
  auto entries = fs.list_folder(path);
  if (!entries) return names;
  for (const auto& entry : *entries) {
    if (entry.is_folder && !is_temporary_name(entry.name)) names.push_back(entry.name);
  }
  return names;
}

}  // namespace

std::vector<models::ProjectMeta> list_found(const std::vector<models::ProjectMeta>& known,
                                            const std::vector<FoundConfig>& found) {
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
    const std::string folder = base::lower_case(project.name);
    models::ProjectMeta listed{project.name, {}, project.created_at};
    for (const auto& environment : project.environments) {
      const std::string environment_folder = base::lower_case(environment.name);
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (!used[i] && found[i].project_folder == folder &&
            found[i].environment_folder == environment_folder) {
          used[i] = true;
          listed.environments.push_back(environment_of(environment.name, found[i].entry));
          break;
        }
      }
    }
    for (const FoundConfig* rest : rest_of(folder)) {
      listed.environments.push_back(
          environment_of(name_for(rest->entry.environment, rest->environment_folder), rest->entry));
    }
    if (!listed.environments.empty()) projects.push_back(std::move(listed));
  }
  std::vector<std::vector<const FoundConfig*>> added;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!used[i]) added.push_back(rest_of(found[i].project_folder));
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return earlier(a.front(), b.front()); });
  for (const auto& group : added) {
    const FoundConfig& first = *group.front();
    models::ProjectMeta listed{
        name_for(first.entry.project, first.project_folder), {}, first.entry.stored_at};
    for (const FoundConfig* config : group) {
      listed.environments.push_back(
          environment_of(name_for(config->entry.environment, config->environment_folder), config->entry));
    }
    projects.push_back(std::move(listed));
  }
  return projects;
}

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

Status<VaultError> Vault::look_at_folder(OpenManifest& manifest, Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  const bool shared_key = !manifest.vault_key.empty();
  const std::string own_name = "config_" + std::string(reader.username) + ".enc";
  struct Candidate {
    FoundConfig found;
    std::string path;  // below the configs folder
    FileIdentity identity;
    std::optional<models::EntrySummary> entry;
    bool to_open = false;
  };
  std::vector<Candidate> candidates;
  const std::string configs = configs_dir();
  if (fs_->exists(configs)) {
    auto projects = fs_->list_folder(configs);
    if (!projects) {
      return pass_up(projects);
    }
    for (const auto& project : *projects) {
      if (!project.is_folder || is_temporary_name(project.name)) continue;
      const std::string project_path = configs + "/" + project.name;
      for (const auto& environment : inner_folders(*fs_, project_path)) {
        auto files = fs_->list_folder(project_path + "/" + environment);
        if (!files) continue;
        const FolderEntry* file = reader_file(*files, shared_key, own_name);
        if (file == nullptr) continue;
        Candidate candidate{{project.name, environment, {}},
                            project.name + "/" + environment + "/" + file->name,
                            identity_of(*file),
                            std::nullopt,
                            true};
        if (auto seen = manifest.look.files.find(candidate.path);
            seen != manifest.look.files.end() && seen->second.identity == candidate.identity) {
          candidate.entry = seen->second.entry;
          candidate.to_open = false;
        }
        candidates.push_back(std::move(candidate));
      }
    }
  }

  std::optional<crypto::Key> key;
  if (shared_key) {
    if (auto parsed = crypto::Key::from_base64(manifest.vault_key)) key = std::move(*parsed);
  }
  std::vector<Candidate*> to_open;
  for (auto& candidate : candidates) {
    if (candidate.to_open) to_open.push_back(&candidate);
  }
  run_parallel(to_open.size(), [&](std::size_t i) {
    Candidate& candidate = *to_open[i];
    auto sealed = read_text(*fs_, configs + "/" + candidate.path);
    if (!sealed) return;
    const bool is_shared = candidate.path.ends_with("/" + std::string(kSharedFile));
    if (is_shared && !key) return;
    auto opened =
        is_shared ? crypto::decrypt_with_key(*sealed, *key) : crypto::decrypt(*sealed, reader.passphrase);
    if (!opened) return;
    crypto::WipeOnExit wipe_text(*opened);
    auto entry = models::read_entry_summary(*opened);
    if (entry && base::lower_case(entry->environment) == candidate.found.environment_folder) {
      candidate.entry = std::move(*entry);
    }
  });

  FolderLook look;
  look.done = true;
  std::vector<FoundConfig> found;
  for (auto& candidate : candidates) {
    if (candidate.entry) {
      candidate.found.entry = *candidate.entry;
      found.push_back(std::move(candidate.found));
    }
    look.files.emplace(std::move(candidate.path),
                       FolderLook::Seen{candidate.identity, std::move(candidate.entry)});
  }
  manifest.projects = list_found(manifest.projects, found);
  manifest.look = std::move(look);
  return Unit{};
}

}  // namespace tavrenok::vault
