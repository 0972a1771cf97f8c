/*
 * Forwards every FileSystem call to one PosixFileSystem. The constructor hands the disk two hooks
 * bound to this object's virtual write_some and opened_folder, so a fake deriving from this class
 * sees each raw write and each folder opened. lock_vault routes the returned hold back through
 * this wrapper, so calls on a held vault reach the fake's overrides too.
 */
#include "unit/vault/wrapped_file_system.hpp"

#include <unistd.h>

namespace tavrenok::vault::testing {

// The lambdas reach the virtual calls through this when they run, not when built, so a derived
// fake's overrides are the ones called.
WrappedFileSystem::WrappedFileSystem(std::chrono::milliseconds lock_wait)
    : disk_(lock_wait,
            {[this](int fd, const char* data, std::size_t size) { return write_some(fd, data, size); },
             [this](const std::string& path) { opened_folder(path); }}) {}

// One write(2); it may write fewer bytes than asked or fail with errno set.
ssize_t WrappedFileSystem::write_some(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}

// Does nothing unless a fake overrides it.
void WrappedFileSystem::opened_folder(const std::string&) const {}

int WrappedFileSystem::status_error(const std::string& path) const { return disk_.status_error(path); }

Result<std::vector<std::string>, VaultError> WrappedFileSystem::create_directories(const std::string& path) {
  return disk_.create_directories(path);
}

Status<VaultError> WrappedFileSystem::remove_empty_directory(const std::string& path) {
  return disk_.remove_empty_directory(path);
}

Result<HeldVault, VaultError> WrappedFileSystem::lock_vault(const std::string& path, LockMode mode) {
  auto held = disk_.lock_vault(path, mode);
  if (held) {
    // Without this, steps taken on the hold would reach the disk directly and skip the fake's
    // overrides.
    held->route_through(*this);
  }
  return held;
}

bool WrappedFileSystem::exists(const HeldVault& vault, const std::string& name) const {
  return disk_.exists(vault, name);
}

Result<std::vector<std::string>, VaultError> WrappedFileSystem::create_directories(const HeldVault& vault,
                                                                                   const std::string& name) {
  return disk_.create_directories(vault, name);
}

Status<VaultError> WrappedFileSystem::write_file(const HeldVault& vault, const std::string& name,
                                                 std::string_view content) {
  return disk_.write_file(vault, name, content);
}

Result<std::string, VaultError> WrappedFileSystem::read_file(const HeldVault& vault,
                                                             const std::string& name) const {
  return disk_.read_file(vault, name);
}

Result<std::vector<FolderEntry>, VaultError> WrappedFileSystem::list_folder(const HeldVault& vault,
                                                                            const std::string& name) const {
  return disk_.list_folder(vault, name);
}

Status<VaultError> WrappedFileSystem::rename(const HeldVault& vault, const std::string& from,
                                             const std::string& to) {
  return disk_.rename(vault, from, to);
}

Status<VaultError> WrappedFileSystem::exchange(const HeldVault& vault, const std::string& from,
                                               const std::string& to) {
  return disk_.exchange(vault, from, to);
}

Status<VaultError> WrappedFileSystem::link(const HeldVault& vault, const std::string& from,
                                           const std::string& to) {
  return disk_.link(vault, from, to);
}

Status<VaultError> WrappedFileSystem::remove(const HeldVault& vault, const std::string& name, Removal what) {
  return disk_.remove(vault, name, what);
}

}  // namespace tavrenok::vault::testing
