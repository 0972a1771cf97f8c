#include "vault/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <optional>
#include <utility>

#include "base/folder_walk.hpp"

namespace tavrenok::vault {

namespace {

using base::FileDescriptor;

constexpr const char* kNulInPath = "path contains a NUL character";
constexpr std::string_view kVaultFolderName = ".vault";
constexpr const char* kBusy = "the vault is busy: another program holds its lock; try again";

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

VaultError link_refused(const std::string& entry) {
  return VaultError::io_failed(entry + " is a symbolic link, and links inside the vault are not followed");
}

VaultError walk_error(const base::WalkFailure& failure) {
  return failure.link ? link_refused(failure.path) : VaultError::io_failed_at(failure.path, failure.error);
}

std::string os_reason(int error) { return VaultError::io_failed(error).detail(); }

std::chrono::system_clock::time_point modified_time(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Where the path's first ".vault" component begins, if it has one.
std::optional<std::size_t> vault_component(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    if (std::string_view(path).substr(start, end - start) == kVaultFolderName) {
      return start;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// `path` lies at or below the folder `folder` (both as texts).
bool lies_in(const std::string& path, const std::string& folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Takes the flock on the folder, waiting at most `wait` for another holder: 0, EWOULDBLOCK when the
// wait ran out, or the errno. The wait is a blocking flock on a helper thread, so the waiter queues
// like any other; when the wait runs out the helper is left to let go of the lock once it gets it.
int lock_within(int folder, int how, std::chrono::milliseconds wait) {
  if (::flock(folder, how | LOCK_NB) == 0) {
    return 0;
  }
  if (errno != EWOULDBLOCK) {
    return errno;
  }
  struct Attempt {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int error = 0;
  };
  auto attempt = std::make_shared<Attempt>();
  // A second descriptor of the same open folder: the lock it takes is the folder's description's.
  const int helper_fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (helper_fd < 0) {
    return errno;
  }
  std::thread([attempt, helper_fd, how] {
    int result = 0;
    while ((result = ::flock(helper_fd, how)) != 0 && errno == EINTR) {
    }
    const int error = result == 0 ? 0 : errno;
    std::lock_guard guard(attempt->mutex);
    attempt->done = true;
    attempt->error = error;
    if (attempt->abandoned && result == 0) {
      ::flock(helper_fd, LOCK_UN);
    }
    ::close(helper_fd);
    attempt->finished.notify_all();
  }).detach();
  std::unique_lock guard(attempt->mutex);
  if (!attempt->finished.wait_for(guard, wait, [&] { return attempt->done; })) {
    attempt->abandoned = true;
    return EWOULDBLOCK;
  }
  return attempt->error;
}

}  // namespace

// The folder a walk begins at, and the names to walk from it.
struct PosixFileSystem::Start {
  FileDescriptor folder;
  std::string folder_path;         // for texts
  std::vector<std::string> names;  // each opened without following a link
  bool in_vault = false;           // ".vault" is among the path's components
};

// One entry and the opened folder that holds it.
struct PosixFileSystem::Place {
  FileDescriptor folder;
  std::string name;
  std::string path;  // the entry's whole path, for error texts
  bool in_vault = false;
};

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    folder_ = std::move(other.folder_);
    on_release_ = std::exchange(other.on_release_, nullptr);
  }
  return *this;
}

void FolderLock::release() noexcept {
  if (on_release_) {
    std::exchange(on_release_, nullptr)();
  }
  folder_.reset();
}

bool is_temporary_name(std::string_view file_name) { return file_name.starts_with(".."); }

void PosixFileSystem::opened_folder(const std::string&) const {}

Result<PosixFileSystem::Start, VaultError> PosixFileSystem::start_of(const std::string& path,
                                                                     bool for_entry) const {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  {
    // The walking thread's own lock first; a worker of the operation that holds it uses it too.
    std::lock_guard guard(anchors_mutex_);
    const Anchor* found = nullptr;
    for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it) {
      const bool usable = lies_in(path, it->path) && (!for_entry || path.size() > it->path.size() + 1);
      if (usable && (found == nullptr || it->thread == std::this_thread::get_id())) {
        found = &*it;
        if (it->thread == std::this_thread::get_id()) break;
      }
    }
    if (found != nullptr) {
      FileDescriptor folder(::fcntl(found->folder, F_DUPFD_CLOEXEC, 0));
      if (!folder) {
        return Err{VaultError::io_failed_at(found->path, errno)};
      }
      return Start{std::move(folder), found->path, base::path_components(path.substr(found->path.size())),
                   true};
    }
  }
  Start start;
  std::string parent;
  if (const auto at = vault_component(path)) {
    parent = path.substr(0, *at);
    start.names = base::path_components(std::string_view(path).substr(*at));
    start.in_vault = true;
  } else {
    parent = base::parent_folder(path);
    const auto slash = path.find_last_of('/');
    start.names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  // Up to the vault the path is reached as given, links and all.
  start.folder.reset(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!start.folder) {
    const int error = errno;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return Err{VaultError::io_failed_at(parent.empty() ? "." : parent, error)};
  }
  start.folder_path = std::move(parent);
  return start;
}

Result<PosixFileSystem::Place, VaultError> PosixFileSystem::open_place(const std::string& path) const {
  auto start = start_of(path, true);
  if (!start) {
    return pass_up(start);
  }
  if (start->names.empty()) {
    return Err{VaultError::io_failed_at(path, EINVAL)};  // the root has no folder that holds it
  }
  const std::string name = start->names.back();
  start->names.pop_back();
  Place place{std::move(start->folder), name, path, start->in_vault};
  if (!start->names.empty()) {
    base::WalkOptions options;
    options.on_open = [this](const std::string& folder, bool, int) { opened_folder(folder); };
    auto folder = base::walk_folders(place.folder.get(), start->folder_path, start->names, options);
    if (!folder) {
      return Err{walk_error(folder.error())};
    }
    place.folder = std::move(*folder);
  }
  return place;
}

Result<FileDescriptor, VaultError> PosixFileSystem::open_folder(const std::string& path) const {
  auto start = start_of(path, false);
  if (!start) {
    return pass_up(start);
  }
  base::WalkOptions options;
  options.on_open = [this](const std::string& folder, bool, int) { opened_folder(folder); };
  if (!start->in_vault) {
    // Outside a vault the folder is reached as given.
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
      return Err{VaultError::io_failed_at(path, errno)};
    }
    return folder;
  }
  auto folder = base::walk_folders(start->folder.get(), start->folder_path, start->names, options);
  if (!folder) {
    return Err{walk_error(folder.error())};
  }
  return std::move(*folder);
}

namespace {

// The entry must not be a link when it lies in the vault.
template <typename PlaceT>
std::optional<VaultError> refuse_link(const PlaceT& place) {
  if (place.in_vault && base::is_link_at(place.folder.get(), place.name)) {
    return link_refused(place.path);
  }
  return std::nullopt;
}

}  // namespace

bool PosixFileSystem::exists(const std::string& path) const {
  if (has_nul(path)) {
    return false;
  }
  const auto at = vault_component(path);
  if (!at || base::path_components(std::string_view(path).substr(*at)).size() == 1) {
    // .vault itself, or a path outside a vault: its status as the path names it, links followed.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  auto place = open_place(path);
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
  std::vector<std::string> created;
  const auto at = vault_component(path);
  bool anchored = false;
  {
    std::lock_guard guard(anchors_mutex_);
    anchored =
        std::ranges::any_of(anchors_, [&](const Anchor& anchor) { return lies_in(path, anchor.path); });
  }
  if (!anchored) {
    // Up to the vault, the folders are made as the path names them: try the deepest first and
    // walk up only while a parent is missing.
    std::string outer = at ? path.substr(0, *at) : path;
    while (outer.size() > 1 && outer.back() == '/') outer.pop_back();
    std::vector<std::string> pending{outer};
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
        return Err{VaultError::io_failed_at(folder, at || pending.size() > 1 ? ENOTDIR : EEXIST)};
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
      return Err{VaultError::io_failed_at(folder, errno)};
    }
    if (!at) {
      return created;
    }
  }
  auto start = start_of(path, false);
  if (!start) {
    return pass_up(start);
  }
  std::string deepest = start->folder_path;
  for (const auto& name : start->names) {
    deepest = base::join_path(deepest, name);
  }
  base::WalkOptions options;
  options.create = true;
  options.on_open = [this, &created](const std::string& folder, bool made, int) {
    if (made) created.push_back(folder);
    opened_folder(folder);
  };
  auto folder = base::walk_folders(start->folder.get(), start->folder_path, start->names, options);
  if (!folder) {
    const auto& failure = folder.error();
    if (failure.link) {
      return Err{link_refused(failure.path)};
    }
    // Something other than a folder where the last folder should be.
    const bool last = failure.path == deepest;
    return Err{
        VaultError::io_failed_at(failure.path, failure.error == ENOTDIR && last ? EEXIST : failure.error)};
  }
  return created;
}

ssize_t PosixFileSystem::write_some(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

Status<VaultError> PosixFileSystem::write_file(const std::string& path, std::string_view content) {
  auto place = open_place(path);
  if (!place) {
    return pass_up(place);
  }
  const std::string_view pieces[] = {content};
  base::AtomicWriteOptions options;
  options.write_some = [this](int fd, const char* data, size_t size) { return write_some(fd, data, size); };
  options.folder = place->folder.get();
  if (const auto error = base::write_file_atomically(place->name, pieces, options)) {
    return Err{VaultError::io_failed_at(path, error.value())};
  }
  return Unit{};
}

Result<std::string, VaultError> PosixFileSystem::read_file(const std::string& path) const {
  auto place = open_place(path);
  if (!place) {
    return pass_up(place);
  }
  auto file = base::open_file_at(place->folder.get(), place->name);
  if (!file) {
    if (file.error() == ELOOP && base::is_link_at(place->folder.get(), place->name)) {
      return Err{link_refused(path)};
    }
    return Err{VaultError::io_failed_at(path, file.error())};
  }
  auto content = base::read_whole_file(file->get(), kMaxVaultFileSize);
  if (!content) {
    switch (content.error().refusal) {
      case base::ReadRefusal::Folder:
        return Err{VaultError::io_failed_at(path, EISDIR)};
      case base::ReadRefusal::NotRegular:
        return Err{VaultError::io_failed(path + " is not a regular file")};
      case base::ReadRefusal::TooLarge:
        return Err{VaultError::io_failed(path + " is larger than " + std::to_string(kMaxVaultFileSize >> 20) +
                                         " MiB")};
      case base::ReadRefusal::SystemError:
        break;
    }
    return Err{VaultError::io_failed_at(path, content.error().error)};
  }
  return std::move(*content);
}

Status<VaultError> PosixFileSystem::remove_file(const std::string& path) {
  auto place = open_place(path);
  if (!place) {
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  if (const int error = base::unlink_at(place->folder.get(), place->name); error != 0) {
    return Err{VaultError::io_failed_at(path, error)};
  }
  return Unit{};
}

Result<std::pair<PosixFileSystem::Place, PosixFileSystem::Place>, VaultError> PosixFileSystem::open_ends(
    const std::string& from, const std::string& to) const {
  auto source = open_place(from);
  if (!source) {
    return pass_up(source);
  }
  if (auto refused = refuse_link(*source)) {
    return Err{std::move(*refused)};
  }
  auto target = open_place(to);
  if (!target) {
    return pass_up(target);
  }
  return std::pair{std::move(*source), std::move(*target)};
}

Status<VaultError> PosixFileSystem::rename(const std::string& from, const std::string& to) {
  auto ends = open_ends(from, to);
  if (!ends) {
    return pass_up(ends);
  }
  const auto& [source, target] = *ends;
  if (const int error = base::rename_at(source.folder.get(), source.name, target.folder.get(), target.name);
      error != 0) {
    return Err{VaultError::io_failed_at(from + " -> " + to, error)};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::link(const std::string& from, const std::string& to) {
  auto ends = open_ends(from, to);
  if (!ends) {
    return pass_up(ends);
  }
  const auto& [source, target] = *ends;
  // No AT_SYMLINK_FOLLOW: the new name is for the entry itself.
  if (::linkat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), 0) != 0) {
    return Err{VaultError::io_failed_at(from + " -> " + to, errno)};
  }
  return Unit{};
}

Result<std::vector<FolderEntry>, VaultError> PosixFileSystem::list_folder(const std::string& path) const {
  auto opened = open_folder(path);
  if (!opened) {
    return pass_up(opened);
  }
  const FileDescriptor folder = std::move(*opened);
  const int listing_fd = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) {
    return Err{VaultError::io_failed_at(path, errno)};
  }
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    auto error = VaultError::io_failed_at(path, errno);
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
    return Err{VaultError::io_failed_at(path, error)};
  }
  return entries;
}

Status<VaultError> PosixFileSystem::remove_tree(const std::string& path) {
  auto place = open_place(path);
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
  if (const int error = base::remove_tree_at(place->folder.get(), place->name); error != 0) {
    return Err{VaultError::io_failed_at(path, error)};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::remove_empty_directory(const std::string& path) {
  auto place = open_place(path);
  if (!place) {
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  if (const int error = base::unlink_at(place->folder.get(), place->name, true); error != 0) {
    return Err{VaultError::io_failed_at(path, error)};
  }
  return Unit{};
}

Result<FolderLock, VaultError> PosixFileSystem::lock_folder(const std::string& path, LockMode mode) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  // Always opened anew from the path, never from a lock already held: flock excludes other
  // descriptions of the folder, not a duplicate of the one that holds it.
  const auto unreachable = [&path](const std::string& reason) {
    // The lock is the first step of every operation, so this is where a vault folder that is gone,
    // unreadable, no folder at all or a link shows.
    return Err{VaultError::io_failed("cannot reach the vault folder " + path + ": " + reason)};
  };
  const auto at = vault_component(path);
  const bool vault_folder = at && base::path_components(std::string_view(path).substr(*at)).size() == 1;
  FileDescriptor folder;
  if (at) {
    std::string parent = path.substr(0, *at);
    FileDescriptor outer(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!outer) {
      return unreachable(os_reason(errno));
    }
    auto walked =
        base::walk_folders(outer.get(), parent, base::path_components(std::string_view(path).substr(*at)));
    if (!walked) {
      if (walked.error().link) {
        return unreachable("it is a symbolic link, which is not followed");
      }
      return unreachable(os_reason(walked.error().error));
    }
    folder = std::move(*walked);
  } else {
    folder.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
      return unreachable(os_reason(errno));
    }
  }
  const int how = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
  if (const int error = lock_within(folder.get(), how, lock_wait_); error != 0) {
    return Err{error == EWOULDBLOCK ? VaultError::io_failed(kBusy) : VaultError::io_failed_at(path, error)};
  }
  if (!vault_folder) {
    return FolderLock(std::move(folder), nullptr);
  }
  std::size_t id = 0;
  {
    std::lock_guard guard(anchors_mutex_);
    id = next_anchor_++;
    anchors_.push_back({path, folder.get(), std::this_thread::get_id(), id});
  }
  return FolderLock(std::move(folder), [this, id] {
    std::lock_guard guard(anchors_mutex_);
    std::erase_if(anchors_, [id](const Anchor& anchor) { return anchor.id == id; });
  });
}

int PosixFileSystem::status_error(const std::string& path) const {
  if (has_nul(path)) {
    return ENOENT;
  }
  const auto at = vault_component(path);
  if (at && base::path_components(std::string_view(path).substr(*at)).size() > 1) {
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
