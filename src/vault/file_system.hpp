#pragma once

// The vault's only way to the disk, and the seam that tests put something else in place of.
//
// Up to .vault a path is reached as given, links and all. Locking .vault gives a HeldVault: the
// folder opened without following a link and locked, from which every file step below it starts.
// Those steps name entries relative to it, and each component is opened from the folder before it
// without following a link (base/folder_walk.hpp), so nothing below .vault leads out of the vault,
// even when an entry is swapped for a link midway, and .vault is never opened again by its path's
// text while it is held.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/file_descriptor.hpp"
#include "base/folder_walk.hpp"
#include "base/result.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

enum class LockMode { Shared, Exclusive };

// How long taking the vault's lock waits for another holder before the vault counts as busy.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// The largest vault file that is read, far above the largest document the program takes.
inline constexpr std::size_t kMaxVaultFileSize = std::size_t{256} << 20;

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
  // The status change time: a tool can set the modification time back after rewriting a file in
  // place, but nothing sets this back.
  std::chrono::system_clock::time_point changed;
};

// What a removal takes away.
enum class Removal { File, EmptyFolder, Tree };

class FileSystem;

// A .vault opened without following a link and locked (flock): the lock and the descriptor go with
// it. Its file steps take names relative to it, "" naming .vault itself, and are thread-safe: the
// workers of one operation share its hold.
class HeldVault {
 public:
  HeldVault(FileSystem& files, base::FileDescriptor folder, std::string path)
      : files_(&files), folder_(std::move(folder)), path_(std::move(path)) {}

  // The locked folder, opened for reading.
  int folder() const noexcept { return folder_.get(); }
  // The path it was locked by, for texts only.
  const std::string& path() const noexcept { return path_; }
  // The path of an entry below it, for texts only.
  std::string path_of(std::string_view name) const;
  // A file system that wraps another has the steps of what the other locked come to itself.
  void route_through(FileSystem& files) noexcept { files_ = &files; }

  // The file steps, as FileSystem describes them.
  bool exists(const std::string& name) const;
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& name) const;
  Status<VaultError> write_file(const std::string& name, std::string_view content) const;
  Result<std::string, VaultError> read_file(const std::string& name) const;
  Result<std::vector<FolderEntry>, VaultError> list_folder(const std::string& name) const;
  Status<VaultError> rename(const std::string& from, const std::string& to) const;
  Status<VaultError> exchange(const std::string& from, const std::string& to) const;
  Status<VaultError> link(const std::string& from, const std::string& to) const;
  Status<VaultError> remove_file(const std::string& name) const;
  Status<VaultError> remove_empty_directory(const std::string& name) const;
  Status<VaultError> remove_tree(const std::string& name) const;

 private:
  FileSystem* files_;
  base::FileDescriptor folder_;
  std::string path_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- up to .vault: paths as given --------------------------------------------------------------

  // Why the status of the path cannot be read, links followed: 0 when it can, else the error
  // number, ENOENT when nothing is there.
  virtual int status_error(const std::string& path) const = 0;
  // Creates the folder with every missing folder above it (0777 less the umask), the folder itself
  // made and opened without following a link; returns the folders it made, outermost first.
  virtual Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) = 0;
  // Removes the folder only when it is empty.
  virtual Status<VaultError> remove_empty_directory(const std::string& path) = 0;
  // Opens the folder without following a link and takes its flock, waiting a bounded time for other
  // holders and then refusing with "the vault is busy"; a folder that cannot be opened is reported
  // with its path, as a vault folder that cannot be reached.
  virtual Result<HeldVault, VaultError> lock_vault(const std::string& path, LockMode mode) = 0;

  // --- below a held .vault: names relative to it -----------------------------------------------

  // Whether the entry is there, never failing (anything else is "missing"), a link counting as there
  // (itself, not followed) so that the step which would use it refuses it.
  virtual bool exists(const HeldVault& vault, const std::string& name) const = 0;
  // As create_directories above, every folder opened from the one before it; returns the names of
  // the folders it made, outermost first.
  virtual Result<std::vector<std::string>, VaultError> create_directories(const HeldVault& vault,
                                                                          const std::string& name) = 0;
  // Replaces the file whole and atomically (a temporary file beside it, flushed, renamed over it, the
  // folder flushed) in a folder that must exist, leaving the file as it was on failure.
  virtual Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                        std::string_view content) = 0;
  // The whole file as bytes (no text check): only a regular file of at most kMaxVaultFileSize bytes,
  // a link, pipe or device refused without waiting on it.
  virtual Result<std::string, VaultError> read_file(const HeldVault& vault,
                                                    const std::string& name) const = 0;
  // The entries of a folder, "." and ".." left out, in no particular order.
  virtual Result<std::vector<FolderEntry>, VaultError> list_folder(const HeldVault& vault,
                                                                   const std::string& name) const = 0;
  // Moves the entry, which must not be a link, to the other name.
  virtual Status<VaultError> rename(const HeldVault& vault, const std::string& from,
                                    const std::string& to) = 0;
  // Swaps the two entries in one step, each taking the other's name: `from` must not be a link,
  // `to` must exist. A file system that cannot swap refuses with EINVAL, ENOSYS or EOPNOTSUPP
  // (is_exchange_refused), having changed nothing.
  virtual Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                                      const std::string& to) = 0;
  // A second name for the file, which must not be a link: `to` must not exist.
  virtual Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) = 0;
  // Removes the entry, which must not be a link, as `what` says; a tree already gone is no failure.
  virtual Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) = 0;
};

// Temporary and staged-removal names start with "..": no vault file or folder can have such a name,
// since every name that goes into a path is refused when it holds "..".
bool is_temporary_name(std::string_view file_name);

// Whether a failed exchange says that the file system cannot swap entries at all.
bool is_exchange_refused(const VaultError& error);

// The disk itself.
class PosixFileSystem final : public FileSystem {
 public:
  // What a test may see or change of the steps from inside, where no wrapper reaches.
  struct Hooks {
    // The one write(2) of the atomic writer, write(2) itself when empty.
    base::WriteSome write_some;
    // Called each time a folder below .vault has been opened on the way down, with its path, before
    // the next step uses it.
    std::function<void(const std::string& path)> opened_folder;
  };

  // `lock_wait`: how long lock_vault waits for another holder.
  explicit PosixFileSystem(std::chrono::milliseconds lock_wait = kLockWait, Hooks hooks = {})
      : lock_wait_(lock_wait), hooks_(std::move(hooks)) {}

  int status_error(const std::string& path) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) override;
  Status<VaultError> remove_empty_directory(const std::string& path) override;
  Result<HeldVault, VaultError> lock_vault(const std::string& path, LockMode mode) override;

  bool exists(const HeldVault& vault, const std::string& name) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const HeldVault& vault,
                                                                  const std::string& name) override;
  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override;
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override;
  Result<std::vector<FolderEntry>, VaultError> list_folder(const HeldVault& vault,
                                                           const std::string& name) const override;
  Status<VaultError> rename(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                              const std::string& to) override;
  Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) override;

 private:
  struct Place;
  // The folder that holds the entry, opened from the held vault, and the entry's name in it.
  Result<Place, VaultError> open_place(const HeldVault& vault, const std::string& name) const;
  // Both ends of a rename or link: the source must not be a link.
  Result<std::pair<Place, Place>, VaultError> open_ends(const HeldVault& vault, const std::string& from,
                                                        const std::string& to) const;
  Result<base::FileDescriptor, base::WalkFailure> walk(const HeldVault& vault,
                                                       const std::vector<std::string>& names) const;

  std::chrono::milliseconds lock_wait_;
  Hooks hooks_;
};

// The process-wide PosixFileSystem that a Vault uses unless given another.
FileSystem& default_file_system();

// A name in the path's folder that no vault entry can have, for a temporary or staged file.
using base::sibling_temporary_path;

}  // namespace tavrenok::vault
