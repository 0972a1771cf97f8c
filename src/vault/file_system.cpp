#include "vault/file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace tavrenok::vault {

namespace {

constexpr const char* kNulInPath = "path contains a NUL character";

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

VaultError last_os_error() { return VaultError::io_failed(errno); }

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

bool PosixFileSystem::exists(const std::string& path) const {
  struct stat st {};
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0;
}

Result<std::vector<std::string>, VaultError> PosixFileSystem::create_directories(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  std::vector<std::string> created;
  // Try the folder itself first and walk up only while a parent is missing.
  std::vector<std::string> pending{path};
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
      return Err{VaultError::io_failed(EEXIST)};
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
  return created;
}

ssize_t PosixFileSystem::write_some(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

Status<VaultError> PosixFileSystem::write_file(const std::string& path, std::string_view content) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const std::string_view pieces[] = {content};
  base::AtomicWriteOptions options;
  options.write_some = [this](int fd, const char* data, size_t size) { return write_some(fd, data, size); };
  if (const auto error = base::write_file_atomically(path, pieces, options)) {
    return Err{VaultError::io_failed(error.value())};
  }
  return Unit{};
}

Result<std::string, VaultError> PosixFileSystem::read_file(const std::string& path) const {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Err{last_os_error()};
  }
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      auto error = last_os_error();
      ::close(fd);
      return Err{error};
    }
    if (n == 0) {
      break;
    }
    content.append(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

Status<VaultError> PosixFileSystem::remove_file(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (::unlink(path.c_str()) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (has_nul(from) || has_nul(to)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::link(const std::string& from, const std::string& to) {
  if (has_nul(from) || has_nul(to)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Result<std::vector<FolderEntry>, VaultError> PosixFileSystem::list_folder(const std::string& path) const {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  std::error_code error;
  std::vector<FolderEntry> entries;
  for (auto it = std::filesystem::directory_iterator(path, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) {
      continue;  // gone meanwhile
    }
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    entries.push_back({it->path().filename().string(), S_ISDIR(st.st_mode), modified});
  }
  if (error) {
    return Err{VaultError::io_failed(error.value())};
  }
  return entries;
}

Status<VaultError> PosixFileSystem::remove_tree(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) {
    return Err{VaultError::io_failed(error.value())};
  }
  return Unit{};
}

Status<VaultError> PosixFileSystem::remove_empty_directory(const std::string& path) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  if (::rmdir(path.c_str()) != 0) {
    return Err{last_os_error()};
  }
  return Unit{};
}

Result<FolderLock, VaultError> PosixFileSystem::lock_folder(const std::string& path, LockMode mode) {
  if (has_nul(path)) {
    return Err{VaultError::io_failed(kNulInPath)};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Err{last_os_error()};
  }
  while (::flock(fd, mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) {
      auto error = last_os_error();
      ::close(fd);
      return Err{error};
    }
  }
  return FolderLock(fd);
}

FileSystem& default_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tavrenok::vault
