#include "shell/plugins/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"

namespace tavrenok::shell::plugins {

namespace {

std::string reason_of(int error_number) { return std::generic_category().message(error_number); }

// Opens the folder that holds `path`, one name at a time from the root without following a
// link, so a link planted anywhere on the way cannot send the file elsewhere.
Result<base::FileDescriptor, std::string> open_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  const bool absolute = parent.is_absolute();
  base::FileDescriptor start(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!start) return Err{reason_of(errno)};
  const std::vector<std::string> names = base::path_components(parent.relative_path().string());
  auto folder = base::walk_folders(start.get(), absolute ? "/" : "", names);
  if (!folder) {
    if (folder.error().link) return Err{"the folder " + folder.error().path + " is a link"};
    return Err{reason_of(folder.error().error)};
  }
  return std::move(*folder);
}

// The whole content of the regular file `name` in `folder`, never read through a link.
Result<std::vector<std::uint8_t>, std::string> read_old_content(int folder, const std::string& name) {
  auto file = base::open_file_at(folder, name);
  if (!file) return Err{reason_of(file.error())};
  auto content = base::read_whole_file(file->get(), std::numeric_limits<std::size_t>::max() / 2);
  if (!content) {
    const auto& failure = content.error();
    return Err{failure.refusal == base::ReadRefusal::SystemError ? reason_of(failure.error)
                                                                 : std::string("not a regular file")};
  }
  std::vector<std::uint8_t> bytes(content->begin(), content->end());
  base::wipe(*content);
  return bytes;
}

}  // namespace

Status<std::string> write_file_bytes(const std::filesystem::path& requested,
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
  const bool exists = ::fstatat(folder->get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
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

  // A link is replaced, so its target's content does not carry over.
  const bool keeps_old = exists && !is_link;
  std::vector<std::uint8_t> previous;
  if (keeps_old && options.append) {
    auto old = read_old_content(folder->get(), name);
    if (!old) {
      return fail(old.error());
    }
    previous = std::move(*old);
  }

  // What the page writes is an export of decrypted secrets: it is its owner's alone unless a
  // mode is asked for, whatever the umask, and never takes the mode of a file someone else
  // may have planted at the path.
  const unsigned mode = options.mode.value_or(kPrivateFileMode);
  const std::string_view pieces[] = {
      {reinterpret_cast<const char*>(previous.data()), previous.size()},
      {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
  };
  base::AtomicWriteOptions how;
  how.mode = mode;
  how.keep_existing = options.create_new;
  how.folder = folder->get();
  if (const auto error = base::write_file_atomically(name, pieces, how)) {
    return fail(reason_of(error.value()));
  }
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
