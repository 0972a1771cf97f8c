#pragma once

// Shared fixtures of the vault tests: a file system that fails where a
// test asks it to, and helpers that look at what a vault folder holds.

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "models/records.hpp"
#include "support/temp_folder.hpp"
#include "unit/vault/wrapped_file_system.hpp"
#include "vault/file_system.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault::testing {

// The real file system, with failures injected by path. A rule matches when the path contains
// its fragment (the whole path, for a step below a held .vault); each rule fails with its errno.
class FaultyFileSystem : public WrappedFileSystem {
 public:
  enum class Op { CreateDirectories, Write, Read, Remove, Rename, RemoveTree, Lock, Status, Exchange };

  void fail(Op op, std::string fragment, int error = EACCES);
  // The atomic writer's data stops after `bytes` bytes of any file whose path contains the fragment.
  void cut_writes_after(std::string fragment, std::size_t bytes);
  // Once a file whose path contains the fragment has been written, the disk is full: every later
  // write fails with ENOSPC.
  void fill_disk_after(std::string fragment);
  void clear();

  // The paths of the whole-file writes that succeeded, in order; a file written under a staged name
  // and swapped into place counts under the place's path, and fills the disk as a write there.
  std::vector<std::string> written_paths() const;

  int status_error(const std::string& path) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) override;
  Result<HeldVault, VaultError> lock_vault(const std::string& path, LockMode mode) override;
  Result<std::vector<std::string>, VaultError> create_directories(const HeldVault& vault,
                                                                  const std::string& name) override;
  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override;
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override;
  Status<VaultError> rename(const HeldVault& vault, const std::string& from, const std::string& to) override;
  // An Exchange rule matches the path of either end.
  Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                              const std::string& to) override;
  Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) override;

 protected:
  ssize_t write_some(int fd, const char* data, size_t size) override;

 private:
  // A file written under the staged name now holds the place (swapped in, or linked there).
  void put_in_place(const std::string& staged, const std::string& place);
  struct Rule {
    Op op;
    std::string fragment;
    int error;
  };
  std::optional<int> failure(Op op, const std::string& path) const;

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<std::string> written_;
  std::string cut_fragment_;
  std::size_t cut_after_ = 0;
  std::size_t budget_ = 0;  // bytes left of the write in progress
  bool cutting_ = false;
  std::string fill_fragment_;
  bool disk_full_ = false;
};

// The real file system, calling step() before every file step that a kill could fall between:
// each call that changes the disk, and the point inside each write where its temporary file has
// been made but not yet renamed over the target. A test that needs the disk changed between two
// steps does it there.
class SteppingFileSystem : public WrappedFileSystem {
 public:
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) override;
  Status<VaultError> remove_empty_directory(const std::string& path) override;
  Result<std::vector<std::string>, VaultError> create_directories(const HeldVault& vault,
                                                                  const std::string& name) override;
  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override;
  Status<VaultError> rename(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                              const std::string& to) override;
  Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) override;

 protected:
  virtual void step() = 0;
  ssize_t write_some(int fd, const char* data, size_t size) override;

 private:
  std::atomic<bool> in_first_piece_{false};
};

// Every entry under `root` as a path relative to it, sorted ("a", "a/b", ...).
std::vector<std::string> list_tree(const std::string& root);
// The entries of `root` whose name marks them temporary.
std::vector<std::string> temporary_entries(const std::string& root);

// What a killed process left behind under `root` reads, to the next change, as an hour old.
void age_left_overs(const std::string& root);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);
// Every entry under `root` with its bytes, folders marked and links shown by their target: two
// snapshots are equal when nothing under `root` changed.
std::map<std::string, std::string> tree_snapshot(const std::string& root);
void write_file(const std::string& path, std::string_view content);

// Names and passphrases used across the tests.
inline constexpr const char* kAdminPass = "correct horse";

// A vault created by "Alice" with kAdminPass, returning its manifest.
OpenManifest create_vault(const Vault& vault);
// The same vault turned into the per-user form (empty vault key, saved to the admin's copy).
OpenManifest create_per_user_vault(const Vault& vault);

}  // namespace tavrenok::vault::testing
