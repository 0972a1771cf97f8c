#include "shell/plugins/fs_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"
#include "base/utf8.hpp"

namespace tavrenok::shell::plugins {

namespace {

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

std::string describe(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
  return what + " " + path.string() + ": " + reason;
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::filesystem::path& path) {
  const auto fail = [&path](const std::string& reason) {
    return Err{describe("Cannot read file", path, reason)};
  };
  // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be refused.
  const base::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return fail(std::generic_category().message(errno));
  auto content = base::read_whole_file(file.get(), kReadFileLimit);
  if (!content) {
    switch (content.error().refusal) {
      case base::ReadRefusal::Folder:
        return fail(std::generic_category().message(EISDIR));
      // A device or a pipe could be read without end.
      case base::ReadRefusal::NotRegular:
        return fail("not a regular file");
      case base::ReadRefusal::TooLarge:
        return fail("larger than the limit of " + std::to_string(kReadFileLimit / kMiB) + " MiB");
      case base::ReadRefusal::SystemError:
        break;
    }
    return fail(std::generic_category().message(content.error().error));
  }
  // The file may hold secrets: the page gets its copy, and no other copy is left behind.
  std::vector<std::uint8_t> bytes(content->begin(), content->end());
  base::wipe(*content);
  return bytes;
}

Result<std::vector<std::uint8_t>, std::string> read_text_file_bytes(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !base::is_valid_utf8({reinterpret_cast<const char*>(bytes->data()), bytes->size()})) {
    return Err{describe("Cannot read file", path, "not valid UTF-8 text")};
  }
  return bytes;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

Status<std::string> make_directory(const std::filesystem::path& path, bool recursive,
                                   std::optional<unsigned> mode) {
  auto fail = [&path](int error) -> Status<std::string> {
    return Err{describe("Cannot create folder", path, std::generic_category().message(error))};
  };
  // Walks down from the root through folders held open, so the folder a mode is applied to
  // is the one this call made, never a link or a folder put in its place meanwhile.
  const bool absolute = path.is_absolute();
  const base::FileDescriptor root(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return fail(errno);
  std::vector<std::string> names = base::path_components(path.relative_path().string());
  if (names.empty()) return recursive ? Status<std::string>(Unit{}) : fail(EEXIST);
  std::vector<base::FileDescriptor> created;
  base::WalkOptions options;
  // An existing folder on the way may be reached through a link; a created one may not.
  options.follow_existing = true;
  // Owner-only until the asked mode is in place.
  options.create_mode = mode ? 0700 : 0777;
  options.on_open = [&](const std::string&, bool made, int folder) {
    if (made && mode) created.emplace_back(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  };
  const std::string last = names.back();
  if (!recursive) names.pop_back();
  options.create = recursive;
  auto folder = base::walk_folders(root.get(), absolute ? "/" : "", names, options);
  if (!folder) return fail(folder.error().error);
  if (!recursive) {
    if (::mkdirat(folder->get(), last.c_str(), *options.create_mode) != 0) return fail(errno);
    created.emplace_back(
        ::openat(folder->get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!mode) created.clear();
  }
  // Applied once every level exists, so a mode without the owner's access cannot stop the
  // creation of the folders below.
  for (const base::FileDescriptor& made : created) {
    if (!made) return fail(errno);
    if (::fchmod(made.get(), static_cast<mode_t>(*mode)) != 0) return fail(errno);
  }
  return Unit{};
}

Result<std::vector<DirectoryEntry>, std::string> read_directory(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  std::vector<DirectoryEntry> entries;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    entries.push_back(DirectoryEntry{.name = it->path().filename().string(),
                                     .is_directory = it->is_directory(ignored),
                                     .is_file = it->is_regular_file(ignored),
                                     .is_symlink = it->is_symlink(ignored)});
  }
  if (ec) {
    return Err{describe("Cannot read folder", path, ec.message())};
  }
  std::ranges::sort(entries, {}, &DirectoryEntry::name);
  return entries;
}

Status<std::string> remove_path(const std::filesystem::path& path, bool recursive) {
  auto fail = [&path](int error) -> Status<std::string> {
    return Err{describe("Cannot remove", path, std::generic_category().message(error))};
  };
  // The folder that holds the entry is reached as given; the entry itself, and for a recursive
  // removal everything below it, is removed without following a link.
  const std::filesystem::path parent = path.parent_path();
  const base::FileDescriptor folder(
      ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(errno);
  const std::string name = path.filename().string();
  struct stat st {};
  if (name.empty() || ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(name.empty() ? EINVAL : errno);
  }
  const int error = recursive ? base::remove_tree_at(folder.get(), name)
                              : base::unlink_at(folder.get(), name, S_ISDIR(st.st_mode));
  if (error != 0) return fail(error);
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
