#include "vault/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tavrenok::vault {

namespace {

using base::FileDescriptor;

constexpr const char* kNulInPath = "path contains a NUL character";
constexpr const char* kBusy = "the vault is busy: another program holds its lock; try again";

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

VaultError link_refused(const std::string& entry) {
  return VaultError::io_failed(entry + " is a symbolic link, and links inside the vault are not followed");
}

std::string os_reason(int error) { return VaultError::io_failed(error).detail(); }

std::chrono::system_clock::time_point time_of(const struct timespec& time) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// A path as the folder that holds its last component ("" for a bare name) and that component.
std::pair<std::string, std::string> split_last(std::string path) {
  // Trailing slashes name the same folder.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return {"", path};
  }
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// The folder that holds the path's last component, opened as the path names it, links and all.
FileDescriptor open_outer(const std::string& parent) {
  return FileDescriptor(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

// Flushes the folders of a step's two ends, each once.
void flush_folders(int source, int target) noexcept {
  (void)::fsync(target);
  if (source != target) (void)::fsync(source);
}

}  // namespace

// One entry and the opened folder that holds it.
struct PosixFileSystem::Place {
  FileDescriptor owned;  // the folder, unless it is the held vault itself
  int folder = -1;
  std::string name;
  std::string path;  // the entry's whole path, for error texts
};

std::string HeldVault::path_of(std::string_view name) const {
  return name.empty() ? path_ : base::join_path(path_, name);
}

bool HeldVault::exists(const std::string& name) const { return files_->exists(*this, name); }

Result<std::vector<std::string>, VaultError> HeldVault::create_directories(const std::string& name) const {
  return files_->create_directories(*this, name);
}

Status<VaultError> HeldVault::write_file(const std::string& name, std::string_view content) const {
  return files_->write_file(*this, name, content);
}

Result<std::string, VaultError> HeldVault::read_file(const std::string& name) const {
  return files_->read_file(*this, name);
}

Result<std::vector<FolderEntry>, VaultError> HeldVault::list_folder(const std::string& name) const {
  return files_->list_folder(*this, name);
}

Status<VaultError> HeldVault::rename(const std::string& from, const std::string& to) const {
  return files_->rename(*this, from, to);
}

Status<VaultError> HeldVault::exchange(const std::string& from, const std::string& to) const {
  return files_->exchange(*this, from, to);
}

Status<VaultError> HeldVault::link(const std::string& from, const std::string& to) const {
  return files_->link(*this, from, to);
}

Status<VaultError> HeldVault::remove_file(const std::string& name) const {
  return files_->remove(*this, name, Removal::File);
}

Status<VaultError> HeldVault::remove_empty_directory(const std::string& name) const {
  return files_->remove(*this, name, Removal::EmptyFolder);
}

Status<VaultError> HeldVault::remove_tree(const std::string& name) const {
  return files_->remove(*this, name, Removal::Tree);
}

bool is_temporary_name(std::string_view file_name) { return file_name.starts_with(".."); }

bool is_exchange_refused(const VaultError& error) {
  const auto code = error.os_error();
  return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP;
}

int PosixFileSystem::status_error(const std::string& path) const {
  if (has_nul(path)) {
    return ENOENT;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

Result<std::vector<std::string>, VaultError> PosixFileSystem::create_directories(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const auto failed = [&path](int error) { return Err{VaultError::io_failed_at(path, error)}; };
  const auto [parent, last] = split_last(path);
  std::vector<std::string> created;
  // The folders above are made as the path names them: try the deepest first and walk up only
  // while a parent is missing.
  std::vector<std::string> pending;
  if (!parent.empty()) pending.push_back(parent);
  while (!pending.empty()) {
    const std::string& folder = pending.back();
    if (::mkdir(folder.c_str(), 0777) == 0) {
      created.push_back(folder);
      pending.pop_back();
      continue;
    }
    const int error = errno;
    if (error == EEXIST) {
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        pending.pop_back();
        continue;
      }
      return failed(ENOTDIR);
    }
    if (error == ENOENT) {
      auto [up, name] = split_last(folder);
      if (!up.empty() && up != folder && up != "/") {
        pending.push_back(std::move(up));
        continue;
      }
    }
    return failed(error);
  }
  const FileDescriptor outer = open_outer(parent);
  if (!outer) {
    return failed(errno);
  }
  base::WalkOptions options;
  options.create = true;
  options.on_open = [&created, &path](const std::string&, bool made, int) {
    if (made) created.push_back(path);
  };
  const std::string names[] = {last};
  if (auto folder = base::walk_folders(outer.get(), parent, names, options); !folder) {
    const auto& failure = folder.error();
    if (failure.link) {
      return Err{link_refused(failure.path)};
    }
    // Something other than a folder where the folder should be.
    return failed(failure.error == ENOTDIR ? EEXIST : failure.error);
  }
  return created;
}

Status<VaultError> PosixFileSystem::remove_empty_directory(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (::rmdir(path.c_str()) != 0) {
    return Err{VaultError::io_failed_at(path, errno)};
  }
  return Unit{};
}

Result<HeldVault, VaultError> PosixFileSystem::lock_vault(const std::string& path, LockMode mode) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const auto unreachable = [&path](const std::string& reason) {
    // The lock is the first step of every operation, so this is where a vault folder that is gone,
    // unreadable, no folder at all or a link shows.
    return Err{VaultError::io_failed("cannot reach the vault folder " + path + ": " + reason)};
  };
  // Always opened anew from the path, never from a hold already taken: flock excludes other
  // descriptions of the folder, not a duplicate of the one that holds it.
  const auto [parent, last] = split_last(path);
  const FileDescriptor outer = open_outer(parent);
  if (!outer) {
    return unreachable(os_reason(errno));
  }
  const std::string names[] = {last};
  auto folder = base::walk_folders(outer.get(), parent, names);
  if (!folder) {
    if (folder.error().link) {
      return unreachable("it is a symbolic link, which is not followed");
    }
    return unreachable(os_reason(folder.error().error));
  }
  const int how = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
  if (const int error = lock_within(folder->get(), how, lock_wait_); error != 0) {
    return Err{error == EWOULDBLOCK ? VaultError::io_failed(kBusy) : VaultError::io_failed_at(path, error)};
  }
  return HeldVault(*this, std::move(*folder), path);
}

Result<FileDescriptor, base::WalkFailure> PosixFileSystem::walk(const HeldVault& vault,
                                                                const std::vector<std::string>& names) const {
  base::WalkOptions options;
  if (hooks_.opened_folder) {
    options.on_open = [this](const std::string& folder, bool, int) { hooks_.opened_folder(folder); };
  }
  return base::walk_folders(vault.folder(), vault.path(), names, options);
}

Result<PosixFileSystem::Place, VaultError> PosixFileSystem::open_place(const HeldVault& vault,
                                                                       const std::string& name) const {
  if (has_nul(name)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  auto names = base::path_components(name);
  if (names.empty()) {
    return Err{VaultError::io_failed_at(vault.path(), EINVAL)};  // the held folder is in no folder of its own
  }
  Place place{{}, vault.folder(), names.back(), vault.path_of(name)};
  names.pop_back();
  if (names.empty()) {
    return place;
  }
  auto folder = walk(vault, names);
  if (!folder) {
    if (folder.error().link) {
      return Err{link_refused(folder.error().path)};
    }
    // The entry's folder cannot be reached, whichever folder on the way is missing.
    std::string folder_path = vault.path();
    for (const auto& part : names) folder_path = base::join_path(folder_path, part);
    return Err{VaultError::io_failed_at(folder_path, folder.error().error)};
  }
  place.owned = std::move(*folder);
  place.folder = place.owned.get();
  return place;
}

namespace {

// The entry must not be a link: a step on it would reach outside the vault.
template <typename PlaceT>
std::optional<VaultError> refuse_link(const PlaceT& place) {
  if (base::is_link_at(place.folder, place.name)) {
    return link_refused(place.path);
  }
  return std::nullopt;
}

}  // namespace

bool PosixFileSystem::exists(const HeldVault& vault, const std::string& name) const {
  if (has_nul(name)) {
    return false;
  }
  auto place = open_place(vault, name);
  if (!place) {
    // Only the refusal of a link on the way carries no error number: the step that would use the
    // entry says so, where a folder that cannot be opened leaves it missing.
    return !place.error().os_error().has_value();
  }
  struct stat st {};
  return ::fstatat(place->folder, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<std::vector<std::string>, VaultError> PosixFileSystem::create_directories(const HeldVault& vault,
                                                                                 const std::string& name) {
  if (has_nul(name)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const auto names = base::path_components(name);
  std::vector<std::string> created;
  std::string walked;  // relative to the vault, as the folders made are reported
  std::size_t opened = 0;
  base::WalkOptions options;
  options.create = true;
  options.on_open = [&](const std::string& folder, bool made, int) {
    walked = base::join_path(walked, names[opened++]);
    if (made) created.push_back(walked);
    if (hooks_.opened_folder) hooks_.opened_folder(folder);
  };
  auto folder = base::walk_folders(vault.folder(), vault.path(), names, options);
  if (!folder) {
    const auto& failure = folder.error();
    if (failure.link) {
      return Err{link_refused(failure.path)};
    }
    // Something other than a folder where the last folder should be.
    const bool last = failure.path == vault.path_of(name);
    return Err{
        VaultError::io_failed_at(failure.path, failure.error == ENOTDIR && last ? EEXIST : failure.error)};
  }
  return created;
}

Status<VaultError> PosixFileSystem::write_file(const HeldVault& vault, const std::string& name,
                                               std::string_view content) {
  auto place = open_place(vault, name);
  if (!place) {
    return pass_up(place);
  }
  const std::string_view pieces[] = {content};
  base::AtomicWriteOptions options;
  options.write_some = hooks_.write_some;
  options.folder = place->folder;
  if (const auto error = base::write_file_atomically(place->name, pieces, options)) {
    return Err{VaultError::io_failed_at(place->path, error.value())};
  }
  return Unit{};
}

Result<std::string, VaultError> PosixFileSystem::read_file(const HeldVault& vault,
                                                           const std::string& name) const {
  auto place = open_place(vault, name);
  if (!place) {
    return pass_up(place);
  }
  const std::string& path = place->path;
  auto file = base::open_file_at(place->folder, place->name);
  if (!file) {
    if (file.error() == ELOOP && base::is_link_at(place->folder, place->name)) {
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

Result<std::vector<FolderEntry>, VaultError> PosixFileSystem::list_folder(const HeldVault& vault,
                                                                          const std::string& name) const {
  if (has_nul(name)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const std::string path = vault.path_of(name);
  // Opened anew even for the held folder itself: a listing moves its descriptor's offset.
  auto opened = walk(vault, base::path_components(name));
  if (!opened) {
    if (opened.error().link) {
      return Err{link_refused(opened.error().path)};
    }
    return Err{VaultError::io_failed_at(path, opened.error().error)};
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
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") {
      continue;
    }
    struct stat st {};
    if (::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone meanwhile
    }
    entries.push_back({std::string(entry_name), S_ISDIR(st.st_mode), time_of(st.st_mtim), S_ISREG(st.st_mode),
                       static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::uint64_t>(st.st_size), time_of(st.st_ctim)});
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) {
    return Err{VaultError::io_failed_at(path, error)};
  }
  return entries;
}

Result<std::pair<PosixFileSystem::Place, PosixFileSystem::Place>, VaultError> PosixFileSystem::open_ends(
    const HeldVault& vault, const std::string& from, const std::string& to) const {
  auto source = open_place(vault, from);
  if (!source) {
    return pass_up(source);
  }
  if (auto refused = refuse_link(*source)) {
    return Err{std::move(*refused)};
  }
  auto target = open_place(vault, to);
  if (!target) {
    return pass_up(target);
  }
  return std::pair{std::move(*source), std::move(*target)};
}

Status<VaultError> PosixFileSystem::rename(const HeldVault& vault, const std::string& from,
                                           const std::string& to) {
  auto ends = open_ends(vault, from, to);
  if (!ends) {
    return pass_up(ends);
  }
  const auto& [source, target] = *ends;
  if (const int error = base::rename_at(source.folder, source.name, target.folder, target.name); error != 0) {
    return Err{VaultError::io_failed_at(source.path + " -> " + target.path, error)};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::exchange(const HeldVault& vault, const std::string& from,
                                             const std::string& to) {
  auto ends = open_ends(vault, from, to);
  if (!ends) {
    return pass_up(ends);
  }
  const auto& [source, target] = *ends;
  // What is swapped out keeps no name of its own: a link there is refused like any other step's.
  if (auto refused = refuse_link(target)) {
    return Err{std::move(*refused)};
  }
  if (const int error = base::exchange_at(source.folder, source.name, target.folder, target.name);
      error != 0) {
    return Err{VaultError::io_failed_at(source.path + " <-> " + target.path, error)};
  }
  // As the atomic writer flushes the folder after its rename, so the swap outlives a power loss.
  // Best effort: the swap is done, and a failure reported here would have the caller take the
  // displaced file for its own staged one.
  flush_folders(source.folder, target.folder);
  return Unit{};
}

Status<VaultError> PosixFileSystem::link(const HeldVault& vault, const std::string& from,
                                         const std::string& to) {
  auto ends = open_ends(vault, from, to);
  if (!ends) {
    return pass_up(ends);
  }
  const auto& [source, target] = *ends;
  // No AT_SYMLINK_FOLLOW: the new name is for the entry itself.
  if (::linkat(source.folder, source.name.c_str(), target.folder, target.name.c_str(), 0) != 0) {
    return Err{VaultError::io_failed_at(source.path + " -> " + target.path, errno)};
  }
  flush_folders(source.folder, target.folder);  // a new vault file goes in place by a link
  return Unit{};
}

Status<VaultError> PosixFileSystem::remove(const HeldVault& vault, const std::string& name, Removal what) {
  auto place = open_place(vault, name);
  if (!place) {
    // Nothing there is nothing to remove.
    if (what == Removal::Tree && place.error().os_error() == ENOENT) {
      return Unit{};
    }
    return pass_up(place);
  }
  if (auto refused = refuse_link(*place)) {
    return Err{std::move(*refused)};
  }
  const int error = what == Removal::Tree
                        ? base::remove_tree_at(place->folder, place->name)
                        : base::unlink_at(place->folder, place->name, what == Removal::EmptyFolder);
  if (error != 0) {
    return Err{VaultError::io_failed_at(place->path, error)};
  }
  return Unit{};
}

FileSystem& default_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tavrenok::vault
