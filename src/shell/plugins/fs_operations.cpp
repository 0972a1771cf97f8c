#include "shell/plugins/fs_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <utility>

#include "base/utf8.hpp"
#include "shell/plugins/file_descriptor.hpp"

namespace tavrenok::shell::plugins {

namespace {

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

std::string describe(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
  return what + " " + path.string() + ": " + reason;
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be refused.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file || ::fstat(file.fd, &st) != 0) {
    return Err{describe("Cannot read file", path, std::generic_category().message(errno))};
  }
  if (S_ISDIR(st.st_mode)) {
    return Err{describe("Cannot read file", path, std::generic_category().message(EISDIR))};
  }
  // A device or a pipe could be read without end.
  if (!S_ISREG(st.st_mode)) {
    return Err{describe("Cannot read file", path, "not a regular file")};
  }
  const std::string too_large = "larger than the limit of " + std::to_string(kReadFileLimit / kMiB) + " MiB";
  if (static_cast<std::uintmax_t>(st.st_size) > kReadFileLimit) {
    return Err{describe("Cannot read file", path, too_large)};
  }
  // The file may grow while it is read: one byte past the limit is enough to refuse it.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  for (;;) {
    const std::size_t wanted = std::min(chunk.size(), kReadFileLimit + 1 - bytes.size());
    const ssize_t got = ::read(file.fd, chunk.data(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return Err{describe("Cannot read file", path, std::generic_category().message(errno))};
    }
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kReadFileLimit) {
      return Err{describe("Cannot read file", path, too_large)};
    }
  }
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
  Descriptor folder(::open(path.root_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(errno);
  std::vector<std::filesystem::path> names(std::next(path.begin()), path.end());
  std::erase_if(names, [](const std::filesystem::path& name) { return name.empty(); });
  if (names.empty() && !recursive) return fail(EEXIST);
  std::vector<Descriptor> created;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    const bool last = i + 1 == names.size();
    bool made = false;
    if (recursive || last) {
      // Owner-only until the asked mode is in place.
      made = ::mkdirat(folder.fd, name, mode ? 0700 : 0777) == 0;
      if (!made && (errno != EEXIST || (last && !recursive))) return fail(errno);
    }
    // An existing folder on the way may be reached through a link; a created one may not.
    Descriptor next(::openat(folder.fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (made ? O_NOFOLLOW : 0)));
    if (!next) return fail(errno);
    if (made && mode) {
      created.emplace_back(::dup(next.fd));
      if (!created.back()) return fail(errno);
    }
    folder = std::move(next);
  }
  // Applied once every level exists, so a mode without the owner's access cannot stop the
  // creation of the folders below.
  for (const Descriptor& made : created) {
    if (::fchmod(made.fd, static_cast<mode_t>(*mode)) != 0) return fail(errno);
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
  std::error_code ec;
  const bool existed = path_exists(path);
  if (recursive) {
    std::filesystem::remove_all(path, ec);
  } else {
    std::filesystem::remove(path, ec);
  }
  if (!ec && !existed) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (ec) {
    return Err{describe("Cannot remove", path, ec.message())};
  }
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
