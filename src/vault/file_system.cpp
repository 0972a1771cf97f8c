#include "vault/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

namespace tavrenok::vault {

namespace {

constexpr const char* kNulInPath = "path contains a NUL character";
constexpr std::string_view kVaultFolderName = ".vault";

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

VaultError last_os_error() { return VaultError::io_failed(errno); }

VaultError link_refused(const std::string& entry) {
  return VaultError::io_failed(entry + " is a symbolic link, and links inside the vault are not followed");
}

std::string os_reason(int error) { return VaultError::io_failed(error).detail(); }

// A file descriptor closed when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  int fd_ = -1;
};

// A path cut where the vault begins: `root` is reached as given, `below` component by component.
struct SplitPath {
  std::string root;
  std::vector<std::string> below;
};

SplitPath split_at_vault(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    if (std::string_view(path).substr(start, end - start) == kVaultFolderName) {
      SplitPath split{path.substr(0, end), {}};
      for (std::size_t at = end + 1; at < path.size();) {
        std::size_t next = path.find('/', at);
        if (next == std::string::npos) {
          next = path.size();
        }
        if (next > at) {
          split.below.emplace_back(path.substr(at, next - at));
        }
        at = next + 1;
      }
      return split;
    }
    start = end + 1;
  }
  return {path, {}};
}

bool is_link_at(int folder_fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// One entry and the opened folder that holds it.
struct Place {
  Fd folder;
  std::string name;
  std::string path;  // the entry's whole path, for error texts
};

std::chrono::system_clock::time_point modified_time(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Removes the entry `name` of the folder and, for a folder, everything in it, opening each folder
// from the one above it so that a link met on the way is removed itself, never followed.
int remove_tree_at(int folder_fd, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) {
    return ::unlinkat(folder_fd, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
  }
  const int inner = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) {
    return errno;
  }
  DIR* listing = ::fdopendir(inner);
  if (listing == nullptr) {
    const int error = errno;
    ::close(inner);
    return error;
  }
  int failed = 0;
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      names.emplace_back(entry_name);
    }
  }
  failed = errno;
  for (const auto& entry_name : names) {
    if (const int error = remove_tree_at(inner, entry_name); error != 0 && failed == 0) {
      failed = error;
    }
  }
  ::closedir(listing);
  if (failed != 0) {
    return failed;
  }
  return ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool is_temporary_name(std::string_view file_name) { return file_name.starts_with(".."); }

void PosixFileSystem::opened_folder(const std::string&) const {}

namespace {

// Opens the folder that holds the path's last component. Folders below .vault are opened one by
// one from the folder above without following a link; `on_open` sees each one opened that way.
template <typename OnOpen>
Result<Place, VaultError> open_place(const std::string& path, OnOpen&& on_open) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const SplitPath split = split_at_vault(path);
  if (split.below.empty()) {
    const auto slash = path.find_last_of('/');
    const std::string folder = base::parent_folder(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      return Err{last_os_error()};
    }
    return Place{Fd(fd), slash == std::string::npos ? path : path.substr(slash + 1), path};
  }
  Fd folder(::open(split.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return Err{last_os_error()};
  }
  std::string walked = split.root;
  for (std::size_t i = 0; i + 1 < split.below.size(); ++i) {
    const std::string& name = split.below[i];
    walked += "/" + name;
    Fd inner(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inner.get() < 0) {
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && is_link_at(folder.get(), name)) {
        return Err{link_refused(walked)};
      }
      return Err{VaultError::io_failed(error)};
    }
    folder = std::move(inner);
    on_open(walked);
  }
  return Place{std::move(folder), split.below.back(), path};
}

// The folder at `path` itself, opened for reading: as given up to the vault, walked without
// following below it, where a link is refused. A descriptor below 0 leaves errno as its open set it.
template <typename OnOpen>
Result<Fd, VaultError> open_folder(const std::string& path, OnOpen&& on_open) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (split_at_vault(path).below.empty()) {
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  auto place = open_place(path, on_open);
  if (!place) {
    return pass_up(place);
  }
  Fd folder(
      ::openat(place->folder.get(), place->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) {
    const int error = errno;
    if ((error == ELOOP || error == ENOTDIR) && is_link_at(place->folder.get(), place->name)) {
      return Err{link_refused(path)};
    }
    errno = error;
  }
  return folder;
}

// The entry must not be a link when it lies below .vault.
std::optional<VaultError> refuse_link(const Place& place) {
  if (is_link_at(place.folder.get(), place.name) && !split_at_vault(place.path).below.empty()) {
    return link_refused(place.path);
  }
  return std::nullopt;
}

// Both ends of a rename or a second name, each in its opened folder; the source may not be a link.
template <typename OnOpen>
Result<std::pair<Place, Place>, VaultError> open_ends(const std::string& from, const std::string& to,
                                                      OnOpen&& on_open) {
  if (has_nul(from) || has_nul(to)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  auto source = open_place(from, on_open);
  if (!source) {
    return pass_up(source);
  }
  if (auto refused = refuse_link(*source)) {
    return Err{std::move(*refused)};
  }
  auto target = open_place(to, on_open);
  if (!target) {
    return pass_up(target);
  }
  return std::pair<Place, Place>{std::move(*source), std::move(*target)};
}

}  // namespace

bool PosixFileSystem::exists(const std::string& path) const {
  if (has_nul(path)) {
    return false;
  }
  if (split_at_vault(path).below.empty()) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  auto place = open_place(path, [](const std::string&) {});
  if (!place) {
    // Only the refusal of a link on the way carries no error number: the step that would use the
    // entry says so, where a folder that cannot be opened leaves it missing.
    return !place.error().os_error().has_value();
  }
  struct stat st {};
  return ::fstatat(place->folder.get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<std::vector<std::string>, VaultError> PosixFileSystem::create_directories(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const SplitPath split = split_at_vault(path);
  std::vector<std::string> created;
  // Try the folder itself first and walk up only while a parent is missing.
  std::vector<std::string> pending{split.root};
  while (!pending.empty()) {
    const std::string& folder = pending.back();
    if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0) {
      if (!folder.empty()) {
        created.push_back(folder);
      }
      pending.pop_back();
      continue;
    }
    if (errno == EEXIST) {
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        pending.pop_back();
        continue;
      }
      return Err{VaultError::io_failed(split.below.empty() ? EEXIST : ENOTDIR)};
    }
    if (errno == ENOENT) {
      std::string parent = base::parent_folder(folder);
      // Trailing slashes name the same folder.
      while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
      }
      if (parent != folder && parent != "." && parent != "/") {
        pending.push_back(std::move(parent));
        continue;
      }
    }
    return Err{last_os_error()};
  }
  if (split.below.empty()) {
    return created;
  }
  Fd folder(::open(split.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return Err{last_os_error()};
  }
  std::string walked = split.root;
  for (std::size_t i = 0; i < split.below.size(); ++i) {
    const std::string& name = split.below[i];
    walked += "/" + name;
    if (::mkdirat(folder.get(), name.c_str(), 0777) == 0) {
      created.push_back(walked);
    } else if (errno != EEXIST) {
      return Err{last_os_error()};
    }
    Fd inner(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inner.get() < 0) {
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && is_link_at(folder.get(), name)) {
        return Err{link_refused(walked)};
      }
      const bool last = i + 1 == split.below.size();
      return Err{VaultError::io_failed(error == ENOTDIR && last ? EEXIST : error)};
    }
    folder = std::move(inner);
    opened_folder(walked);
  }
  return created;
}

ssize_t PosixFileSystem::write_some(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

Status<VaultError> PosixFileSystem::write_file(const std::string& path, std::string_view content) {
  auto place = open_place(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!place) {
    return pass_up(place);
  }
  const std::string_view pieces[] = {content};
  base::AtomicWriteOptions options;
  options.write_some = [this](int fd, const char* data, size_t size) { return write_some(fd, data, size); };
  options.folder = place->folder.get();
  if (const auto error = base::write_file_atomically(place->name, pieces, options)) {
    return Err{VaultError::io_failed(error.value())};
  }
  return Unit{};
}

Result<std::string, VaultError> PosixFileSystem::read_file(const std::string& path) const {
  auto place = open_place(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!place) {
    return pass_up(place);
  }
  // O_NONBLOCK: a pipe or device put in a file's place is refused below rather than waited on.
  Fd fd(::openat(place->folder.get(), place->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP && is_link_at(place->folder.get(), place->name)) {
      return Err{link_refused(path)};
    }
    return Err{last_os_error()};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return Err{last_os_error()};
  }
  if (S_ISDIR(st.st_mode)) {
    return Err{VaultError::io_failed(EISDIR)};
  }
  if (!S_ISREG(st.st_mode)) {
    return Err{VaultError::io_failed(path + " is not a regular file")};
  }
  const auto too_large = [&path] {
    return VaultError::io_failed(path + " is larger than " + std::to_string(kMaxVaultFileSize >> 20) +
                                 " MiB");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxVaultFileSize) {
    return Err{too_large()};
  }
  // Sized from the opened file; one byte more shows whether it grew past the bound meanwhile.
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      if (content.size() > kMaxVaultFileSize) {
        return Err{too_large()};
      }
      content.resize(std::min(content.size() * 2, kMaxVaultFileSize + 1));
    }
    const ssize_t n = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Err{last_os_error()};
    }
    if (n == 0) {
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  content.resize(filled);
  return content;
}

Status<VaultError> PosixFileSystem::remove_file(const std::string& path) {
  auto place = open_place(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!place) {
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  if (::unlinkat(place->folder.get(), place->name.c_str(), 0) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::rename(const std::string& from, const std::string& to) {
  auto ends = open_ends(from, to, [this](const std::string& folder) { opened_folder(folder); });
  if (!ends) {
    return pass_up(ends);
  }
  auto& [source, target] = *ends;
  if (::renameat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str()) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::link(const std::string& from, const std::string& to) {
  auto ends = open_ends(from, to, [this](const std::string& folder) { opened_folder(folder); });
  if (!ends) {
    return pass_up(ends);
  }
  auto& [source, target] = *ends;
  // No AT_SYMLINK_FOLLOW: the new name is for the entry itself.
  if (::linkat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), 0) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Result<std::vector<FolderEntry>, VaultError> PosixFileSystem::list_folder(const std::string& path) const {
  auto opened = open_folder(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!opened) {
    return pass_up(opened);
  }
  const Fd folder = std::move(*opened);
  if (folder.get() < 0) {
    return Err{last_os_error()};
  }
  const int listing_fd = ::dup(folder.get());
  if (listing_fd < 0) {
    return Err{last_os_error()};
  }
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    auto error = last_os_error();
    ::close(listing_fd);
    return Err{std::move(error)};
  }
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat st {};
    if (::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone meanwhile
    }
    entries.push_back({std::string(name), S_ISDIR(st.st_mode), modified_time(st), S_ISREG(st.st_mode),
                       static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::uint64_t>(st.st_size)});
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) {
    return Err{VaultError::io_failed(error)};
  }
  return entries;
}

Status<VaultError> PosixFileSystem::remove_tree(const std::string& path) {
  auto place = open_place(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!place) {
    // Nothing there is nothing to remove.
    if (place.error().os_error() == ENOENT) {
      return Unit{};
    }
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  if (const int error = remove_tree_at(place->folder.get(), place->name); error != 0) {
    return Err{VaultError::io_failed(error)};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::remove_empty_directory(const std::string& path) {
  auto place = open_place(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!place) {
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  if (::unlinkat(place->folder.get(), place->name.c_str(), AT_REMOVEDIR) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Result<FolderLock, VaultError> PosixFileSystem::lock_folder(const std::string& path, LockMode mode) {
  auto opened = open_folder(path, [this](const std::string& folder) { opened_folder(folder); });
  if (!opened) {
    return pass_up(opened);
  }
  Fd fd = std::move(*opened);
  if (fd.get() < 0) {
    // The lock is the first step of every operation, so this is where a vault folder that is gone,
    // unreadable or no folder at all shows.
    return Err{VaultError::io_failed("cannot reach the vault folder " + path + ": " + os_reason(errno))};
  }
  while (::flock(fd.get(), mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) {
      return Err{last_os_error()};
    }
  }
  return FolderLock(fd.release());
}

int PosixFileSystem::status_error(const std::string& path) const {
  if (has_nul(path)) {
    return ENOENT;
  }
  if (!split_at_vault(path).below.empty()) {
    return exists(path) ? 0 : ENOENT;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

FileSystem& default_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tavrenok::vault
