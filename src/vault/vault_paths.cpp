#include <cerrno>
#include <utility>

#include "base/unicode_text.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {

namespace {

// Exactly one "/" between two components, also when the left one already ends in "/".
std::string join(std::string_view base, std::string_view component) {
  std::string out(base);
  if (!out.empty() && out.back() != '/') {
    out += '/';
  }
  out += component;
  return out;
}

}  // namespace

Vault::Vault(std::string path) : Vault(std::move(path), default_file_system()) {}

Vault::Vault(std::string path, FileSystem& file_system) : path_(std::move(path)), fs_(&file_system) {}

std::string Vault::vault_dir() const { return join(path_, ".vault"); }

std::string Vault::configs_dir() const { return join(vault_dir(), "configs"); }

std::string Vault::project_dir(std::string_view project) const {
  return join(configs_dir(), base::lower_case(project));
}

std::string Vault::config_dir(ConfigName name) const {
  return join(project_dir(name.project), base::lower_case(name.environment));
}

std::string Vault::manifest_path(std::string_view username) const {
  return join(vault_dir(), "manifest_" + std::string(username) + ".enc");
}

std::string Vault::user_config_path(ConfigName name, std::string_view username) const {
  return join(config_dir(name), "config_" + std::string(username) + ".enc");
}

bool Vault::exists() const { return fs_->exists(vault_dir()); }

Result<bool, VaultError> Vault::holds_vault() const {
  const int error = fs_->status_error(vault_dir());
  if (error == 0 || error == ENOENT) {
    return error == 0;
  }
  return Err{VaultError::io_failed("cannot read the folder " + path_ + ": " +
                                   VaultError::io_failed(error).detail())};
}

}  // namespace tavrenok::vault
