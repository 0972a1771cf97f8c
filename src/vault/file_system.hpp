#pragma once

// The vault's only way to the disk. Every operation goes through a FileSystem so that tests can
// put one in place that fails where they need it to.
//
// A path's part before its first component named ".vault" is reached as given, links and all;
// ".vault" and every component after it are opened from the folder before them without following a
// link (base/folder_walk.hpp), so nothing at or below .vault leads out of the vault, even when an
// entry is swapped for a link midway. While a FolderLock on a .vault is held, every path below it is
// walked from the descriptor that was locked, which is never opened again by its path's text.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/file_descriptor.hpp"
#include "base/result.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

enum class LockMode { Shared, Exclusive };

// How long taking the vault's lock waits for another holder before the vault counts as busy.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// An advisory lock held on an opened folder; released when destroyed (or when the process ends).
class FolderLock {
 public:
  FolderLock() = default;
  // `on_release` runs before the descriptor is closed.
  FolderLock(base::FileDescriptor folder, std::function<void()> on_release)
      : folder_(std::move(folder)), on_release_(std::move(on_release)) {}
  FolderLock(FolderLock&& other) noexcept
      : folder_(std::move(other.folder_)), on_release_(std::exchange(other.on_release_, nullptr)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { release(); }

 private:
  void release() noexcept;

  base::FileDescriptor folder_;
  std::function<void()> on_release_;
};

// One entry of a folder, as list_folder finds it.
struct FolderEntry {
  std::string name;
  bool is_folder = false;  // the entry itself, links not followed
  std::chrono::system_clock::time_point modified;
  bool is_regular = false;  // a regular file, links not followed
  // Together with `modified`, what tells whether a file was replaced or changed since it was read.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether the entry's status can be read. Never fails: anything else is "missing". Below .vault a
  // link counts as there (itself, not followed), so that the step which would use it refuses it.
  virtual bool exists(const std::string& path) const = 0;
  // Why the status of a path up to and including .vault cannot be read (links followed): 0 when it
  // can, else the error number, ENOENT when nothing is there. Below .vault: 0 or ENOENT, as exists.
  virtual int status_error(const std::string& path) const = 0;
  // Creates the folder with every missing folder above it (0777 less the umask). Returns the folders
  // it made, outermost first, so that they can be taken away again.
  virtual Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) = 0;
  // Replaces the file whole and atomically: a temporary file beside it, flushed, renamed over it, the
  // folder flushed. The folder must exist. On failure the file is as it was.
  virtual Status<VaultError> write_file(const std::string& path, std::string_view content) = 0;
  // The whole file as bytes (no text check). Below .vault only a regular file of at most
  // kMaxVaultFileSize bytes is read; a link, pipe or device is refused without waiting on it.
  virtual Result<std::string, VaultError> read_file(const std::string& path) const = 0;
  virtual Status<VaultError> remove_file(const std::string& path) = 0;
  virtual Status<VaultError> rename(const std::string& from, const std::string& to) = 0;
  // A second name for the file: `to` must not exist.
  virtual Status<VaultError> link(const std::string& from, const std::string& to) = 0;
  // The entries of a folder, "." and ".." left out, in no particular order.
  virtual Result<std::vector<FolderEntry>, VaultError> list_folder(const std::string& path) const = 0;
  // Removes a folder and everything in it.
  virtual Status<VaultError> remove_tree(const std::string& path) = 0;
  // Removes a folder only when it is empty.
  virtual Status<VaultError> remove_empty_directory(const std::string& path) = 0;
  // Takes an advisory lock (flock) on the folder itself, waiting a bounded time for other holders
  // and then refusing with "the vault is busy". A folder that cannot be opened is reported with its
  // path, as a vault folder that cannot be reached.
  virtual Result<FolderLock, VaultError> lock_folder(const std::string& path, LockMode mode) = 0;
};

// The largest vault file that is read, far above the largest document the program takes.
inline constexpr std::size_t kMaxVaultFileSize = std::size_t{256} << 20;

// Temporary and staged-removal names start with "..": no vault file or folder can have such a name,
// since every name that goes into a path is refused when it holds "..".
bool is_temporary_name(std::string_view file_name);

class PosixFileSystem : public FileSystem {
 public:
  // `lock_wait`: how long lock_folder waits for another holder.
  explicit PosixFileSystem(std::chrono::milliseconds lock_wait = kLockWait) : lock_wait_(lock_wait) {}

  bool exists(const std::string& path) const override;
  int status_error(const std::string& path) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) override;
  Status<VaultError> write_file(const std::string& path, std::string_view content) override;
  Result<std::string, VaultError> read_file(const std::string& path) const override;
  Status<VaultError> remove_file(const std::string& path) override;
  Status<VaultError> rename(const std::string& from, const std::string& to) override;
  Status<VaultError> link(const std::string& from, const std::string& to) override;
  Result<std::vector<FolderEntry>, VaultError> list_folder(const std::string& path) const override;
  Status<VaultError> remove_tree(const std::string& path) override;
  Status<VaultError> remove_empty_directory(const std::string& path) override;
  Result<FolderLock, VaultError> lock_folder(const std::string& path, LockMode mode) override;

 protected:
  // The one write(2) of the atomic writer; a test overrides it to cut a write short.
  virtual ssize_t write_some(int fd, const char* data, size_t size);
  // Called each time a folder below .vault has been opened on the way down, before the next step
  // uses it; a test swaps the folder for a link here to show that the opened one is used.
  virtual void opened_folder(const std::string& path) const;

 private:
  struct Start;
  // Where the walk to `path` begins: a locked .vault's descriptor when one is held for a folder
  // above it, else the folder before its ".vault" (or, for a path without one, its parent).
  // `for_entry`: the path names an entry to open in its folder, so a locked .vault serves only
  // paths strictly below it.
  Result<Start, VaultError> start_of(const std::string& path, bool for_entry) const;
  struct Place;
  Result<Place, VaultError> open_place(const std::string& path) const;
  // Both ends of a rename or link: the source must not be a link in the vault.
  Result<std::pair<Place, Place>, VaultError> open_ends(const std::string& from, const std::string& to) const;
  Result<base::FileDescriptor, VaultError> open_folder(const std::string& path) const;

  // The .vault folders locked by this file system, each with the thread that locked it.
  struct Anchor {
    std::string path;
    int folder;
    std::thread::id thread;
    std::size_t id;
  };
  std::chrono::milliseconds lock_wait_;
  mutable std::mutex anchors_mutex_;
  std::vector<Anchor> anchors_;
  std::size_t next_anchor_ = 0;
};

// The process-wide PosixFileSystem that a Vault uses unless given another.
FileSystem& default_file_system();

// A name in the path's folder that no vault entry can have, for a temporary or staged file.
using base::sibling_temporary_path;

}  // namespace tavrenok::vault
