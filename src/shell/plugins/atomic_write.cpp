#include "shell/plugins/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/atomic_file.hpp"
#include "shell/plugins/file_descriptor.hpp"

namespace tavrenok::shell::plugins {

namespace {

std::string reason_of(int error_number) { return std::generic_category().message(error_number); }

// Opens the folder that holds `path`, one name at a time from the root without following a
// link, so a link planted anywhere on the way cannot send the file elsewhere. The folders on
// the way need only be searchable; the last one is opened for reading, to be flushed.
Result<Descriptor, std::string> open_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  Descriptor folder(::open(parent.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return Err{reason_of(errno)};
  std::filesystem::path reached = parent.root_path();
  const std::filesystem::path below_root = parent.relative_path();
  std::vector<std::filesystem::path> names(below_root.begin(), below_root.end());
  std::erase_if(names, [](const std::filesystem::path& name) { return name.empty(); });
  for (std::size_t i = 0; i < names.size(); ++i) {
    reached /= names[i];
    const int how = i + 1 == names.size() ? O_RDONLY : O_PATH;
    Descriptor next(::openat(folder.fd, names[i].c_str(), how | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      const int error = errno;
      struct stat entry {};
      if (::fstatat(folder.fd, names[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(entry.st_mode)) {
        return Err{"the folder " + reached.string() + " is a link"};
      }
      return Err{reason_of(error)};
    }
    folder = std::move(next);
  }
  if (names.empty()) {
    // The root or the working folder itself: reopened for reading.
    Descriptor readable(::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable) return Err{reason_of(errno)};
    return readable;
  }
  return folder;
}

// The whole content of the regular file `name` in `folder`, never read through a link.
Result<std::vector<std::uint8_t>, std::string> read_old_content(int folder, const char* name) {
  const Descriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file || ::fstat(file.fd, &info) != 0) return Err{reason_of(errno)};
  if (!S_ISREG(info.st_mode)) return Err{"not a regular file"};
  std::vector<std::uint8_t> content;
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Err{"read error"};
    if (got == 0) return content;
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
}

}  // namespace

Status<std::string> write_file_atomically(const std::filesystem::path& requested,
                                          std::span<const std::uint8_t> bytes, const WriteOptions& options) {
  const auto fail = [&](const std::string& reason) {
    return Err{"Cannot write file " + requested.string() + ": " + reason};
  };
  const std::string name = requested.filename().string();
  if (name.empty()) {
    return fail("not a regular file");
  }
  auto folder = open_folder_of(requested);
  if (!folder) {
    return fail(folder.error());
  }

  struct stat existing {};
  const bool exists = ::fstatat(folder->fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  const bool is_link = exists && S_ISLNK(existing.st_mode);
  if (exists && !is_link && !S_ISREG(existing.st_mode)) {
    return fail("not a regular file");
  }
  if (exists && options.create_new) {
    return fail(reason_of(EEXIST));
  }
  if (!exists && (!options.create && !options.create_new)) {
    return fail(reason_of(ENOENT));
  }

  // A link is replaced, so neither its target's content nor its mode carries over.
  const bool keeps_old = exists && !is_link;
  std::vector<std::uint8_t> previous;
  if (keeps_old && options.append) {
    auto old = read_old_content(folder->fd, name.c_str());
    if (!old) {
      return fail(old.error());
    }
    previous = std::move(*old);
  }

  const std::optional<unsigned> mode = options.mode ? options.mode
                                       : keeps_old  ? std::optional<unsigned>(existing.st_mode & 07777)
                                                    : std::nullopt;
  const std::string_view pieces[] = {
      {reinterpret_cast<const char*>(previous.data()), previous.size()},
      {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
  };
  base::AtomicWriteOptions how;
  how.mode = mode;
  how.keep_existing = options.create_new;
  how.folder = folder->fd;
  if (const auto error = base::write_file_atomically(name, pieces, how)) {
    return fail(reason_of(error.value()));
  }
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
