/*
 * Writes a file's new content under a random hidden name in the target's folder, flushes it, then
 * renames it over the target (or hard-links it there to keep an existing one) and flushes the
 * folder so the new entry survives a crash. parent_folder and sibling_temporary_path derive the
 * names. Once the temporary exists, every failure removes it and returns the failing call's errno.
 */
#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tavrenok::base {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Flushes a folder's entries (a rename inside it) to stable storage.
std::error_code sync_folder(const std::string& folder) {
  // O_DIRECTORY makes a path that is not a folder fail here instead of flushing some other file.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return last_error();
  }
  if (::fsync(fd) != 0) {
    // close may overwrite errno, so the fsync error is kept before closing.
    const auto error = last_error();
    ::close(fd);
    return error;
  }
  ::close(fd);
  return {};
}

}  // namespace

std::string parent_folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // A bare name such as "notes.txt" lives in the current folder.
  if (slash == std::string::npos) {
    return ".";
  }
  // For "/notes.txt" the slash sits at 0, and substr would otherwise give an empty folder.
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

std::string sibling_temporary_path(const std::string& path, std::string_view purpose) {
  // Uniqueness only needs to hold within one folder and is enforced by O_EXCL; this is no secret.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix(16, '0');
  auto bits = generator();
  // Each of the 16 digits takes the next 4 low bits of one 64-bit draw, lowest first: a draw
  // ending in 0x3a gives a suffix beginning "a3".
  for (char& c : suffix) {
    c = kHex[bits & 0xF];
    bits >>= 4;
  }
  const auto slash = path.find_last_of('/');
  // The slash is kept, so "dir/f" gives "dir/..tmp-" plus the digits and a bare "f" gives "..tmp-"
  // plus the digits.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + ".." + std::string(purpose) + "-" + suffix;
}

std::error_code write_file_atomically(const std::string& path, std::span<const std::string_view> pieces,
                                      const AtomicWriteOptions& options) {
  std::string temporary;
  int fd = -1;
  // A name that already exists (EEXIST) just draws a new one, up to 16 tries; any other error
  // stops at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = sibling_temporary_path(path, "tmp");
    // Never follow or reuse an entry that is already there; 0666 is reduced by the umask.
    fd = ::openat(options.folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0 && errno != EEXIST) {
      return last_error();
    }
  }
  // All 16 names existed, and errno still holds EEXIST from the last try.
  if (fd < 0) {
    return last_error();
  }
  const auto fail = [&]() {
    // errno is read before close and unlinkat, which may change it, so the caller gets the first
    // failure.
    const auto error = last_error();
    if (fd >= 0) {
      ::close(fd);
    }
    ::unlinkat(options.folder, temporary.c_str(), 0);
    return error;
  };
  // fchmod on the open descriptor sets the bits exactly, without the umask.
  if (options.mode && ::fchmod(fd, static_cast<mode_t>(*options.mode)) != 0) {
    return fail();
  }
  for (const std::string_view piece : pieces) {
    std::size_t written = 0;
    while (written < piece.size()) {
      const char* data = piece.data() + written;
      const std::size_t size = piece.size() - written;
      const ssize_t n = options.write_some ? options.write_some(fd, data, size) : ::write(fd, data, size);
      // A short write only advances `written`, and the loop writes the rest; EINTR retries the
      // same range.
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return fail();
      }
      // A write of 0 bytes would loop forever, so it is reported as EIO.
      if (n == 0) {
        errno = EIO;
        return fail();
      }
      written += static_cast<std::size_t>(n);
    }
  }
  // The data must be on disk before the rename makes it visible, or a crash could leave the target
  // on an empty or partial file.
  if (::fsync(fd) != 0) {
    return fail();
  }
  const int rc = ::close(fd);
  // Cleared before rc is checked so fail() does not close the descriptor a second time.
  fd = -1;
  if (rc != 0) {
    return fail();
  }
  if (options.keep_existing) {
    // link() refuses a name that exists, so a target that appeared meanwhile is never replaced.
    const bool linked = ::linkat(options.folder, temporary.c_str(), options.folder, path.c_str(), 0) == 0;
    // When the target exists, linkat fails with EEXIST; the target is untouched and fail() removes
    // the temporary.
    if (!linked) {
      return fail();
    }
    ::unlinkat(options.folder, temporary.c_str(), 0);
  } else if (::renameat(options.folder, temporary.c_str(), options.folder, path.c_str()) != 0) {
    return fail();
  }
  // With a folder descriptor the path is relative to it, so that descriptor is flushed instead of
  // a folder looked up by name.
  if (options.folder != AT_FDCWD) {
    return ::fsync(options.folder) == 0 ? std::error_code() : last_error();
  }
  return sync_folder(parent_folder(path));
}

}  // namespace tavrenok::base
