#pragma once

// The disk changes of one vault operation, kept so that they can be put back: an operation that
// fails part-way leaves the vault folder as it found it. Names are relative to the held vault.

#include <map>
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
  // that a roll-back renames it back instead of writing its content again. A file the change has
  // seen (see, saw) is swapped into place instead, and what it displaced, unless that is what the
  // change saw, is kept beside under arrived_name: a sync tool may bring a teammate's file at any
  // moment, and it is never lost. A roll-back puts the displaced file back in place.
  Status<VaultError> write_file(const std::string& path, std::string_view content);
  // Remembers the file, which another machine may also write, as the change sees it now: its bytes,
  // or that it is absent. Call it before the change reads the file.
  void see(const std::string& path);
  // The same, with the bytes the change has read of it.
  void saw(const std::string& path, std::string content);
  // Moves the file or folder aside (removed_aside_path); it is deleted on commit(). A file the change
  // has seen is moved aside under a staged name marked with what the change saw (staged_path), and
  // one that is no longer what it saw is kept beside under arrived_name instead.
  Status<VaultError> remove(const std::string& path);
  Status<VaultError> rename(const std::string& from, const std::string& to);

  // Keeps the changes and deletes what was kept or moved aside. A deletion that fails leaves a
  // temporary-named entry that every operation ignores and a later change clears away.
  void commit();
  // Undoes the changes, newest first.
  void roll_back();

 private:
  enum class StepKind { CreatedFolder, WroteFile, MovedAside, Renamed, Swapped };
  struct Step {
    StepKind kind;
    std::string path;      // the folder made, the file written, the entry moved, the rename's source
    std::string other;     // the file's former content kept aside (empty when it was new), the aside
                           // name, the rename's target, the name that holds the file swapped out
    bool arrived = false;  // Swapped: what was swapped out is kept, as an arrival
    std::string written;   // Swapped: the content put in place
  };
  // A file as the change saw it: absent, its bytes, or unreadable (then nothing it displaces is
  // taken for it).
  struct SeenFile {
    bool present = false;
    bool readable = false;
    std::string content;
  };

  // Keeps the file by a second name, `kept` (a copy where there are no hard links).
  Result<std::string, VaultError> keep_aside(const std::string& path, std::string kept);
  Status<VaultError> write_seen(const std::string& path, std::string_view content, const SeenFile& seen);
  // Puts the written file `staged` at `path`: the name that then holds what `path` held, or nothing
  // when nothing was there. `marks` is what the staged name was made with (staged_path), for the
  // name that keeps the file in place where the file system cannot swap.
  Result<std::optional<std::string>, VaultError> put_in_place(const std::string& staged,
                                                              const std::string& path,
                                                              std::string_view marks);
  bool holds(const std::string& name, const SeenFile& seen) const;
  // Swaps a Swapped step's files back; what comes out of the place, unless it is this change's file,
  // is kept as an arrival.
  void swap_back(const Step& step);
  // Where `path`, as the step at that index left it, is now: a later rename may have moved a folder
  // above it (a rename seals a project's files again before it moves their folder).
  std::string moved_since(std::string path, std::size_t step) const;

  const HeldVault& vault_;
  std::vector<Step> steps_;
  std::map<std::string, SeenFile> seen_;
};

// The name beside `path` under which write_file stages `content` for a file the change has seen
// (`seen`: its bytes, or nothing when it was absent or unreadable): "..new-", marks made from `seen`
// and `content`, and random hex digits. Once the staged file is swapped into place, the name holds
// what it displaced, until the change has told whether that is what it saw. A left-over under it is
// thereby told apart by its marks: its change's own content or what the change saw, which nothing
// needs once the change stopped, or else a teammate's file that arrived meanwhile.
Result<std::string, VaultError> staged_path(const std::string& path, std::optional<std::string_view> seen,
                                            std::string_view content);
// Whether `name` is one that write_file stages a file under, whatever it holds now.
bool is_staged_name(std::string_view name);
// Whether a file under the staged name `name` holds the content its change staged or what that change
// saw of the file it replaced: false for anything else, and for a name without marks.
bool holds_its_changes_own(std::string_view name, std::string_view content);

// The name beside `path` under which a file that arrived while a change replaced it is kept:
// "config.enc" gives "config.arrived-" and 16 random hex digits ".enc", which the look takes for
// another version of the configuration and the members record's reader for a copy to merge.
std::string arrived_name(const std::string& path);

// Where remove() keeps an entry until its operation is committed: "..rm-" and the entry's own
// name, beside it, so that the next change can tell what it was.
std::string removed_aside_path(const std::string& name);
// The name of the entry that a "..rm-" aside holds, or nothing when `name` is no such aside.
std::optional<std::string> removed_entry_name(std::string_view name);

}  // namespace tavrenok::vault
