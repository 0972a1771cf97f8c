#pragma once

// The configurations a vault folder holds for one reader, as a session looks at them at unlock and
// at every refresh. The folder, not the reader's manifest copy, tells what exists: teammates store,
// change, rename and remove configurations without writing anyone else's copy.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/entry_summary.hpp"
#include "models/records.hpp"
#include "vault/file_system.hpp"

namespace tavrenok::vault {

// What tells that a file is still the one read before: a replaced or changed file differs in one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One look at the folder: each configuration file found, by its path below the configs folder,
// with its identity and what it held (nothing when it did not open).
struct FolderLook {
  struct Seen {
    FileIdentity identity;
    std::optional<models::EntrySummary> entry;
  };
  bool done = false;  // false until the session first looks
  std::map<std::string, Seen> files;
  // The other files beside them that may be other versions, by the same kind of path.
  std::map<std::string, Seen> beside;
  // How many of those are other versions of each configuration, by "project folder/environment
  // folder"; kept in the session only.
  std::map<std::string, std::size_t> other_versions;
  // The configurations listed as damaged, by the same key; kept in the session only.
  std::set<std::string> damaged;
};

// The environment folders below the configs folder, in the order listed, each with what it holds:
// what a look lists before it opens any file.
struct ListedFolder {
  std::string project;
  std::string environment;
  std::vector<FolderEntry> files;
};
using FolderListing = std::vector<ListedFolder>;

// The project list after a look: the projects and environments of `known` that were found keep
// their order and take the found names where none of theirs fits the folder, counts and times;
// found ones `known` lacks follow, in order of their stored_at. `found` holds each configuration
// file that opened, with the folders it was found in, and each damaged one that is listed: that
// keeps what `known` lists of it, else it is listed under its folders' names with no property and
// its `entry`'s times (the file's modification time).
struct FoundConfig {
  std::string project_folder;
  std::string environment_folder;
  models::EntrySummary entry;
  bool damaged = false;
};
std::vector<models::ProjectMeta> list_found(const std::vector<models::ProjectMeta>& known,
                                            const std::vector<FoundConfig>& found);

// `session` as it stands, followed by what `copy` lists that it does not: a copy that another
// process of the same user wrote lists what that process stored.
void add_unlisted(std::vector<models::ProjectMeta>& session, const std::vector<models::ProjectMeta>& copy);

}  // namespace tavrenok::vault
