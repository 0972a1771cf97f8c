#include "shell/plugins/atomic_write.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tavrenok::shell::plugins {

namespace {

std::string reason_of(int error_number) { return std::generic_category().message(error_number); }

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename lands in the folder's entry list only once the folder itself is flushed.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

Status<std::string> write_file_atomically(const std::filesystem::path& requested,
                                          std::span<const std::uint8_t> bytes, const WriteOptions& options) {
  const auto fail = [&](const std::string& reason) {
    return Err{"Cannot write file " + requested.string() + ": " + reason};
  };

  // Writing through a link replaces the file it points to, not the link.
  std::error_code ec;
  std::filesystem::path target = requested;
  if (std::filesystem::is_symlink(requested, ec)) {
    target = std::filesystem::weakly_canonical(requested, ec);
    if (ec) {
      return fail(ec.message());
    }
  }

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return fail("not a regular file");
  }
  if (exists && options.create_new) {
    return fail(reason_of(EEXIST));
  }
  if (!exists && (!options.create && !options.create_new)) {
    return fail(reason_of(ENOENT));
  }

  std::vector<std::uint8_t> previous;
  if (exists && options.append) {
    std::ifstream in(target, std::ios::binary);
    if (!in) {
      return fail(reason_of(errno));
    }
    previous.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      return fail("read error");
    }
  }

  const std::filesystem::path folder = target.parent_path();
  // Not derived from the target's name, which may already be as long as a name can be.
  std::string temp = (folder / ".tavrenok-write-XXXXXX").string();
  // Created 0666 less the umask, as a new file would be; the old file's bits are copied below.
  const int fd = g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    return fail(reason_of(errno));
  }
  const auto abandon = [&](int error_number) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(reason_of(error_number));
  };

  const std::optional<unsigned> mode = options.mode ? options.mode
                                       : exists     ? std::optional<unsigned>(existing.st_mode & 07777)
                                                    : std::nullopt;
  if (mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) {
    return abandon(errno);
  }
  if (!write_all(fd, previous) || !write_all(fd, bytes) || ::fsync(fd) != 0) {
    return abandon(errno);
  }
  if (::close(fd) != 0) {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return fail(reason_of(error_number));
  }
  // A create-new target that appeared meanwhile must not be replaced; link() refuses an existing name.
  if (options.create_new) {
    const bool linked = ::link(temp.c_str(), target.c_str()) == 0;
    const int error_number = errno;
    ::unlink(temp.c_str());
    if (!linked) {
      return fail(reason_of(error_number));
    }
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return fail(reason_of(error_number));
  }
  sync_folder(folder.empty() ? std::filesystem::path("/") : folder);
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
