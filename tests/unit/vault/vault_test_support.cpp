/*
 * Implements the two test file systems and the helpers that inspect a vault folder.
 * FaultyFileSystem checks each call against path-fragment rules under one mutex and fails it with
 * the rule's errno before the call reaches the disk. To cut a write short, write_file arms a byte
 * budget that write_some then spends on the disk's raw writes. It logs each successful write and
 * renames the logged path when exchange or link moves the file into place. SteppingFileSystem
 * calls step() before each changing call and at the first raw write inside each write_file.
 */
#include "unit/vault/vault_test_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrenok::vault::testing {

namespace fs = std::filesystem;

// Rules accumulate; failure() returns the first match in the order added, so an earlier rule wins
// for the same operation and path.
void FaultyFileSystem::fail(Op op, std::string fragment, int error) {
  std::lock_guard guard(mutex_);
  rules_.push_back({op, std::move(fragment), error});
}

// Replaces any earlier cut. The byte count applies to each matching write on its own, since
// write_file refills the budget each time.
void FaultyFileSystem::cut_writes_after(std::string fragment, std::size_t bytes) {
  std::lock_guard guard(mutex_);
  cut_fragment_ = std::move(fragment);
  cut_after_ = bytes;
}

// Only one fill fragment is kept; a new call replaces it.
void FaultyFileSystem::fill_disk_after(std::string fragment) {
  std::lock_guard guard(mutex_);
  fill_fragment_ = std::move(fragment);
}

// Leaves the log of written paths and the cut byte count as they are; with the cut fragment empty,
// the count has no effect.
void FaultyFileSystem::clear() {
  std::lock_guard guard(mutex_);
  rules_.clear();
  cut_fragment_.clear();
  fill_fragment_.clear();
  disk_full_ = false;
}

std::vector<std::string> FaultyFileSystem::written_paths() const {
  std::lock_guard guard(mutex_);
  return written_;
}

// A plain substring match, so an empty fragment matches every path.
std::optional<int> FaultyFileSystem::failure(Op op, const std::string& path) const {
  std::lock_guard guard(mutex_);
  for (const auto& rule : rules_) {
    if (rule.op == op && path.find(rule.fragment) != std::string::npos) {
      return rule.error;
    }
  }
  return std::nullopt;
}

int FaultyFileSystem::status_error(const std::string& path) const {
  // value_or takes its argument eagerly, so the real status is looked up even when a rule answers.
  return failure(Op::Status, path).value_or(WrappedFileSystem::status_error(path));
}

Result<std::vector<std::string>, VaultError> FaultyFileSystem::create_directories(const std::string& path) {
  if (auto error = failure(Op::CreateDirectories, path)) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::create_directories(path);
}

Result<HeldVault, VaultError> FaultyFileSystem::lock_vault(const std::string& path, LockMode mode) {
  if (auto error = failure(Op::Lock, path)) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::lock_vault(path, mode);
}

// The rule sees the full path from path_of, so a fragment may name any part of it, the vault root
// included.
Result<std::vector<std::string>, VaultError> FaultyFileSystem::create_directories(const HeldVault& vault,
                                                                                  const std::string& name) {
  if (auto error = failure(Op::CreateDirectories, vault.path_of(name))) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::create_directories(vault, name);
}

Status<VaultError> FaultyFileSystem::write_file(const HeldVault& vault, const std::string& name,
                                                std::string_view content) {
  const std::string path = vault.path_of(name);
  // A rule fails the write before the disk-full check, and nothing is logged.
  if (auto error = failure(Op::Write, path)) {
    return Err{VaultError::io_failed(*error)};
  }
  {
    std::lock_guard guard(mutex_);
    if (disk_full_) {
      return Err{VaultError::io_failed(ENOSPC)};
    }
    // Set under the lock before the write so the write_some calls inside it see them. Example:
    // with a budget of 10 and raw writes of 8 each, the first passes 8, the second is cut to 2,
    // the third fails.
    cutting_ = !cut_fragment_.empty() && path.find(cut_fragment_) != std::string::npos;
    budget_ = cut_after_;
  }
  auto written = WrappedFileSystem::write_file(vault, name, content);
  std::lock_guard guard(mutex_);
  // Cleared whether or not the write succeeded, so no later write is cut.
  cutting_ = false;
  if (written) {
    written_.push_back(path);
    // disk_full_ is always false here, since a full disk returned above, so it becomes true only
    // when this path matches.
    disk_full_ = !fill_fragment_.empty() && path.find(fill_fragment_) != std::string::npos;
  }
  return written;
}

// Outside an armed write_file the budget is untouched and every call goes straight through.
ssize_t FaultyFileSystem::write_some(int fd, const char* data, size_t size) {
  {
    std::lock_guard guard(mutex_);
    if (cutting_) {
      if (budget_ == 0) {
        errno = ENOSPC;
        return -1;
      }
      // A short count, as the real write(2) may give.
      size = std::min(size, budget_);
      budget_ -= size;
    }
  }
  return WrappedFileSystem::write_some(fd, data, size);
}

Result<std::string, VaultError> FaultyFileSystem::read_file(const HeldVault& vault,
                                                            const std::string& name) const {
  if (auto error = failure(Op::Read, vault.path_of(name))) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::read_file(vault, name);
}

Status<VaultError> FaultyFileSystem::rename(const HeldVault& vault, const std::string& from,
                                            const std::string& to) {
  if (auto error = failure(Op::Rename, vault.path_of(from))) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::rename(vault, from, to);
}

Status<VaultError> FaultyFileSystem::exchange(const HeldVault& vault, const std::string& from,
                                              const std::string& to) {
  for (const auto& end : {from, to}) {
    if (auto error = failure(Op::Exchange, vault.path_of(end))) {
      return Err{VaultError::io_failed(*error)};
    }
  }
  auto swapped = WrappedFileSystem::exchange(vault, from, to);
  // The file that was under the from name now sits at to, so the log follows it.
  if (swapped) put_in_place(vault.path_of(from), vault.path_of(to));
  return swapped;
}

Status<VaultError> FaultyFileSystem::link(const HeldVault& vault, const std::string& from,
                                          const std::string& to) {
  auto linked = WrappedFileSystem::link(vault, from, to);
  if (linked) put_in_place(vault.path_of(from), vault.path_of(to));
  return linked;
}

// Rewrites every log entry equal to the staged path. The OR keeps an already full disk full.
void FaultyFileSystem::put_in_place(const std::string& staged, const std::string& place) {
  std::lock_guard guard(mutex_);
  for (auto& written : written_) {
    if (written == staged) {
      written = place;
      disk_full_ = disk_full_ || (!fill_fragment_.empty() && place.find(fill_fragment_) != std::string::npos);
    }
  }
}

Status<VaultError> FaultyFileSystem::remove(const HeldVault& vault, const std::string& name, Removal what) {
  // Removal kinds other than File and Tree have no Op, so no rule can fail them.
  const std::optional<Op> op = what == Removal::File   ? std::optional(Op::Remove)
                               : what == Removal::Tree ? std::optional(Op::RemoveTree)
                                                       : std::nullopt;
  if (auto error = op ? failure(*op, vault.path_of(name)) : std::nullopt) {
    return Err{VaultError::io_failed(*error)};
  }
  return WrappedFileSystem::remove(vault, name, what);
}

Result<std::vector<std::string>, VaultError> SteppingFileSystem::create_directories(const std::string& path) {
  // Stepping first lets the test change the disk before this step does.
  step();
  return WrappedFileSystem::create_directories(path);
}

Status<VaultError> SteppingFileSystem::remove_empty_directory(const std::string& path) {
  step();
  return WrappedFileSystem::remove_empty_directory(path);
}

Result<std::vector<std::string>, VaultError> SteppingFileSystem::create_directories(const HeldVault& vault,
                                                                                    const std::string& name) {
  step();
  return WrappedFileSystem::create_directories(vault, name);
}

Status<VaultError> SteppingFileSystem::write_file(const HeldVault& vault, const std::string& name,
                                                  std::string_view content) {
  step();
  // Armed before the write so exactly one raw write, the first, calls step; exchange reads and
  // clears the flag in one atomic step.
  in_first_piece_ = true;
  auto written = WrappedFileSystem::write_file(vault, name, content);
  // Cleared afterwards for a write that made no raw write, so a later raw write does not step.
  in_first_piece_ = false;
  return written;
}

ssize_t SteppingFileSystem::write_some(int fd, const char* data, size_t size) {
  if (in_first_piece_.exchange(false)) {
    step();
  }
  return WrappedFileSystem::write_some(fd, data, size);
}

Status<VaultError> SteppingFileSystem::rename(const HeldVault& vault, const std::string& from,
                                              const std::string& to) {
  step();
  return WrappedFileSystem::rename(vault, from, to);
}

Status<VaultError> SteppingFileSystem::exchange(const HeldVault& vault, const std::string& from,
                                                const std::string& to) {
  step();
  return WrappedFileSystem::exchange(vault, from, to);
}

Status<VaultError> SteppingFileSystem::link(const HeldVault& vault, const std::string& from,
                                            const std::string& to) {
  step();
  return WrappedFileSystem::link(vault, from, to);
}

Status<VaultError> SteppingFileSystem::remove(const HeldVault& vault, const std::string& name, Removal what) {
  step();
  return WrappedFileSystem::remove(vault, name, what);
}

// An unreadable or missing root gives an empty list rather than an exception. Sorting makes the
// list independent of directory order.
std::vector<std::string> list_tree(const std::string& root) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    entries.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> temporary_entries(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : list_tree(root)) {
    // Only the entry's own name is tested, so files inside a temporary folder count only if their
    // names are temporary too.
    if (is_temporary_name(fs::path(entry).filename().string())) {
      found.push_back(entry);
    }
  }
  return found;
}

void age_left_overs(const std::string& root) {
  for (const auto& entry : temporary_entries(root)) {
    const fs::path path = fs::path(root) / entry;
    // Folders keep their times; only files are set back an hour.
    if (!fs::is_directory(path)) {
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

OpenManifest create_vault(const Vault& vault) {
  auto manifest = vault.initialize("Alice", kAdminPass);
  if (!manifest) {
    // Recorded as a non-fatal failure; the empty manifest lets the test go on and fail at its own
    // checks.
    ADD_FAILURE() << manifest.error().message();
    return {};
  }
  return std::move(*manifest);
}

OpenManifest create_per_user_vault(const Vault& vault) {
  OpenManifest manifest = create_vault(vault);
  // Emptying the vault key and saving the admin's copy is what turns the vault into the per-user
  // form.
  manifest.vault_key.clear();
  if (auto saved = vault.save_manifest(manifest, {"alice", kAdminPass}); !saved) {
    ADD_FAILURE() << saved.error().message();
  }
  return manifest;
}

std::map<std::string, std::string> tree_snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : list_tree(root)) {
    const fs::path path = fs::path(root) / entry;
    // The link test comes first because is_directory follows links: a link to a folder shows its
    // target, not "<folder>", and list_tree does not descend into it.
    entries[entry] = fs::is_symlink(path)     ? "-> " + fs::read_symlink(path).string()
                     : fs::is_directory(path) ? "<folder>"
                                              : read_file(path.string());
  }
  return entries;
}

}  // namespace tavrenok::vault::testing
