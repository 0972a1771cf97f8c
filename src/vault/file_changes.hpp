#pragma once

// The disk changes of one vault operation, kept so that they can be put back: an operation that
// fails part-way leaves the vault folder as it found it. Names are relative to the held vault.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/file_system.hpp"

namespace tavrenok::vault {

class FileChanges {
 public:
  explicit FileChanges(const HeldVault& vault) : vault_(vault) {}
  FileChanges(const FileChanges&) = delete;
  FileChanges& operator=(const FileChanges&) = delete;
  // Puts everything back unless commit() was called.
  ~FileChanges();

  // True when the folder itself was made by this call (false when it was already there).
  Result<bool, VaultError> create_directories(const std::string& path);
  // Writes the file atomically. A file it replaces is first kept aside under a temporary name, so
  // that a roll-back renames it back instead of writing its content again.
  Status<VaultError> write_file(const std::string& path, std::string_view content);
  // Moves the file or folder aside (removed_aside_path); it is deleted on commit().
  Status<VaultError> remove(const std::string& path);
  Status<VaultError> rename(const std::string& from, const std::string& to);

  // Keeps the changes and deletes what was kept or moved aside. A deletion that fails leaves a
  // temporary-named entry that every operation ignores and a later change clears away.
  void commit();
  // Undoes the changes, newest first.
  void roll_back();

 private:
  enum class StepKind { CreatedFolder, WroteFile, MovedAside, Renamed };
  struct Step {
    StepKind kind;
    std::string path;   // the folder made, the file written, the entry moved, the rename's source
    std::string other;  // the file's former content kept aside (empty when it was new), the aside
                        // name, the rename's target
  };

  Result<std::string, VaultError> keep_aside(const std::string& path);
  // Where `path`, as the step at that index left it, is now: a later rename may have moved a folder
  // above it (a rename seals a project's files again before it moves their folder).
  std::string moved_since(std::string path, std::size_t step) const;

  const HeldVault& vault_;
  std::vector<Step> steps_;
};

// Where remove() keeps an entry until its operation is committed: "..rm-" and the entry's own
// name, beside it, so that the next change can tell what it was.
std::string removed_aside_path(const std::string& name);
// The name of the entry that a "..rm-" aside holds, or nothing when `name` is no such aside.
std::optional<std::string> removed_entry_name(std::string_view name);

}  // namespace tavrenok::vault
