#pragma once

// The disk behind a wrapper that a test fake derives from and overrides where it changes a step:
// every step it leaves alone goes to the real file system as it is.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vault/file_system.hpp"

namespace tavrenok::vault::testing {

class WrappedFileSystem : public FileSystem {
 public:
  explicit WrappedFileSystem(std::chrono::milliseconds lock_wait = kLockWait);

  int status_error(const std::string& path) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const std::string& path) override;
  Status<VaultError> remove_empty_directory(const std::string& path) override;
  // The disk's hold, its steps routed through this wrapper.
  Result<HeldVault, VaultError> lock_vault(const std::string& path, LockMode mode) override;

  bool exists(const HeldVault& vault, const std::string& name) const override;
  Result<std::vector<std::string>, VaultError> create_directories(const HeldVault& vault,
                                                                  const std::string& name) override;
  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override;
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override;
  Result<std::vector<FolderEntry>, VaultError> list_folder(const HeldVault& vault,
                                                           const std::string& name) const override;
  Status<VaultError> rename(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                              const std::string& to) override;
  Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) override;
  Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) override;

 protected:
  // The disk's hooks (PosixFileSystem::Hooks): the atomic writer's one write(2), and each folder
  // opened on the way down below .vault.
  virtual ssize_t write_some(int fd, const char* data, std::size_t size);
  virtual void opened_folder(const std::string& path) const;

 private:
  PosixFileSystem disk_;
};

}  // namespace tavrenok::vault::testing
