#pragma once

// The one way down a folder tree that a link cannot redirect: each folder is opened from the
// descriptor of the one above it with openat(O_DIRECTORY | O_NOFOLLOW), so a link planted or
// swapped in anywhere on the way is refused instead of followed, and every later step works on
// the folders that were opened rather than on whatever the path's text names by then. Beside it,
// the file steps that work relative to such an opened folder.

#include <fcntl.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.hpp"
#include "base/result.hpp"

namespace tavrenok::base {

// The components of a path, empty ones left out: "/a//b/" gives "a", "b".
std::vector<std::string> path_components(std::string_view path);

// `folder` and `name` joined with exactly one "/" between them.
std::string join_path(std::string_view folder, std::string_view name);

// Whether the entry itself (not followed) is a symbolic link.
bool is_link_at(int folder, const std::string& name) noexcept;

// Where and why a walk stopped: the failing call's errno and the path of the entry it failed on,
// with `link` set when that entry is a symbolic link.
struct WalkFailure {
  int error = 0;
  std::string path;
  bool link = false;
};

struct WalkOptions {
  // Makes each missing folder (0777 less the umask, or `create_mode` when given).
  bool create = false;
  std::optional<unsigned> create_mode;
  // An existing folder may be reached through a link; a folder the walk made never is.
  bool follow_existing = false;
  // The folders on the way need only be searchable; the last one is opened for reading (to be
  // listed, flushed or locked) unless `last_for_reading` is false.
  bool last_for_reading = true;
  // Called after each folder has been opened, with its path, whether the walk made it, and the
  // descriptor opened (only searchable for a folder on the way).
  std::function<void(const std::string& path, bool created, int folder)> on_open;
};

// Opens `names` one after another, the first from the opened folder `start`, whose path
// `start_path` is used in failures and in `on_open`. With no names, `start` itself opened again.
Result<FileDescriptor, WalkFailure> walk_folders(int start, std::string_view start_path,
                                                 std::span<const std::string> names,
                                                 const WalkOptions& options = {});

// The entry `name` of `folder` opened for reading, never through a link (ELOOP) and without waiting
// on a pipe or device put in a file's place. Fails with the call's errno.
Result<FileDescriptor, int> open_file_at(int folder, const std::string& name);

// Why a whole file was not read.
enum class ReadRefusal { SystemError, Folder, NotRegular, TooLarge };
struct ReadFailure {
  ReadRefusal refusal = ReadRefusal::SystemError;
  int error = 0;  // for SystemError
};

// The whole content of the opened file, which must be a regular file of at most `limit` bytes,
// also while it is read (a file that grows past the limit meanwhile is refused).
Result<std::string, ReadFailure> read_whole_file(int fd, std::size_t limit);

// Renames `from` of `from_folder` to `to` of `to_folder`; 0 or the errno.
int rename_at(int from_folder, const std::string& from, int to_folder, const std::string& to) noexcept;

// Swaps the entries `from` of `from_folder` and `to` of `to_folder` in one step (renameat2 with
// RENAME_EXCHANGE): each then has the other's name. Both must exist (ENOENT otherwise); a file
// system that cannot swap refuses with EINVAL, ENOSYS or EOPNOTSUPP. 0 or the errno.
int exchange_at(int from_folder, const std::string& from, int to_folder, const std::string& to) noexcept;

// Removes the file (or, with `folder_entry`, the empty folder) `name` of `folder`; 0 or the errno.
int unlink_at(int folder, const std::string& name, bool folder_entry = false) noexcept;

// Removes the entry `name` of `folder` and, for a folder, everything in it, each folder opened
// from the one above it, so a link met on the way is removed itself, never followed. An entry
// already gone is no failure. 0 or the errno of the first failure.
int remove_tree_at(int folder, const std::string& name);

}  // namespace tavrenok::base
