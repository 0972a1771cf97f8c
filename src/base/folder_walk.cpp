/*
 * Implements the link-refusing folder walk and the file steps that work relative to an opened
 * folder. walk_folders opens one component per step from the previous descriptor and keeps only
 * the newest one open. open_file_at and read_whole_file read a file found from such a descriptor,
 * while rename_at, exchange_at, unlink_at and remove_tree_at change entries relative to one and
 * return 0 or an errno instead of a Result.
 */
#include "base/folder_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>  // renameat2

namespace tavrenok::base {

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // For "/a//b/" the empty pieces before the first slash, between the two slashes and after the
  // last one are skipped, leaving "a" and "b".
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    if (end > at) {
      names.emplace_back(path.substr(at, end - at));
    }
    at = end + 1;
  }
  return names;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder adds no slash, so ("", "x") gives "x", and "a/" with "x" gives "a/x".
  if (!out.empty() && out.back() != '/') {
    out += '/';
  }
  out += name;
  return out;
}

bool is_link_at(int folder, const std::string& name) noexcept {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

Result<FileDescriptor, WalkFailure> walk_folders(int start, std::string_view start_path,
                                                 std::span<const std::string> names,
                                                 const WalkOptions& options) {
  if (names.empty()) {
    // Reopening "." gives the caller a descriptor of its own, of the same kind a real walk
    // returns.
    FileDescriptor again(::openat(start, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!again) {
      return Err{WalkFailure{errno, std::string(start_path)}};
    }
    return again;
  }
  FileDescriptor folder;
  // `at` is the folder the next component is opened from; after the first step `folder` owns it,
  // and the one before is closed when replaced.
  int at = start;
  std::string walked(start_path);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    walked = join_path(walked, name);
    bool made = false;
    if (options.create) {
      made = ::mkdirat(at, name.c_str(), options.create_mode.value_or(0777)) == 0;
      // EEXIST means the folder is already there; `made` then stays false, so it is treated as an
      // existing folder.
      if (!made && errno != EEXIST) {
        return Err{WalkFailure{errno, walked}};
      }
    }
    const bool last = i + 1 == names.size();
    // O_PATH allows only lookups beneath the folder, which is all the folders on the way need.
    const int access = last && options.last_for_reading ? O_RDONLY : O_PATH;
    // A folder this walk just made is opened with O_NOFOLLOW even when following is allowed, since
    // a link could have replaced it after mkdirat.
    const int follow = options.follow_existing && !made ? 0 : O_NOFOLLOW;
    FileDescriptor next(::openat(at, name.c_str(), access | O_DIRECTORY | follow | O_CLOEXEC));
    if (!next) {
      const int error = errno;
      // O_NOFOLLOW on a link fails with ELOOP, and O_DIRECTORY can give ENOTDIR, so is_link_at
      // tells a refused link apart from a real error.
      return Err{WalkFailure{error, walked, (error == ELOOP || error == ENOTDIR) && is_link_at(at, name)}};
    }
    folder = std::move(next);
    at = folder.get();
    if (options.on_open) {
      options.on_open(walked, made, at);
    }
  }
  return folder;
}

Result<FileDescriptor, int> open_file_at(int folder, const std::string& name) {
  // O_NONBLOCK keeps the open from waiting on a FIFO put in the file's place; read_whole_file then
  // refuses it as not regular.
  FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    return Err{errno};
  }
  return file;
}

Result<std::string, ReadFailure> read_whole_file(int fd, std::size_t limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return Err{ReadFailure{ReadRefusal::SystemError, errno}};
  }
  if (S_ISDIR(st.st_mode)) {
    return Err{ReadFailure{ReadRefusal::Folder}};
  }
  if (!S_ISREG(st.st_mode)) {
    return Err{ReadFailure{ReadRefusal::NotRegular}};
  }
  // Checked before allocating, so an oversized file never sizes the buffer.
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    return Err{ReadFailure{ReadRefusal::TooLarge}};
  }
  // Sized from the opened file; one byte more shows whether it grew meanwhile.
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    // With limit 10 and a 4-byte file the buffer starts at 5 bytes; growth fills it, and it is
    // resized to 10, then 11, and 11 bytes read exceed 10, so the file is refused.
    if (filled == content.size()) {
      if (content.size() > limit) {
        return Err{ReadFailure{ReadRefusal::TooLarge}};
      }
      content.resize(std::min(content.size() * 2, limit + 1));
    }
    const ssize_t n = ::read(fd, content.data() + filled, content.size() - filled);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Err{ReadFailure{ReadRefusal::SystemError, errno}};
    }
    if (n == 0) {
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  // Shrinks to the bytes actually read, so a file that shrank meanwhile yields its shorter
  // content.
  content.resize(filled);
  return content;
}

int rename_at(int from_folder, const std::string& from, int to_folder, const std::string& to) noexcept {
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

int exchange_at(int from_folder, const std::string& from, int to_folder, const std::string& to) noexcept {
  return ::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int unlink_at(int folder, const std::string& name, bool folder_entry) noexcept {
  return ::unlinkat(folder, name.c_str(), folder_entry ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int remove_tree_at(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // An entry that is already gone counts as removed.
    return errno == ENOENT ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) {
    const int error = unlink_at(folder, name);
    return error == ENOENT ? 0 : error;
  }
  // O_NOFOLLOW refuses a link swapped in after fstatat.
  const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) {
    return errno;
  }
  // On success the listing owns `inner`, and closedir closes it.
  DIR* listing = ::fdopendir(inner);
  if (listing == nullptr) {
    const int error = errno;
    ::close(inner);
    return error;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, so errno is cleared first, and only a
  // nonzero errno afterwards marks an error.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      names.emplace_back(entry_name);
    }
  }
  int failed = errno;
  // Names are collected before any removal so the listing is not changed while it is read; removal
  // goes on after a failure, keeping only the first error.
  for (const auto& entry_name : names) {
    if (const int error = remove_tree_at(inner, entry_name); error != 0 && failed == 0) {
      failed = error;
    }
  }
  ::closedir(listing);
  // The folder is left when something inside it remains, since removing a non-empty folder would
  // fail.
  if (failed != 0) {
    return failed;
  }
  const int error = unlink_at(folder, name, true);
  return error == ENOENT ? 0 : error;
}

}  // namespace tavrenok::base
