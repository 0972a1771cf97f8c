/*
 * Builds VaultError values through one named factory per kind and turns them into the text a user
 * sees. Each factory fills the private constructor's slots. first_ holds the path, name or text,
 * and second_ the environment for the project/environment kinds. os_error_ is set only by
 * io_failed(int) and io_failed_at. message() picks a template by kind and splices first_ and
 * second_ into it, so each factory's slot layout has to match the template its kind reaches.
 */
#include "vault/vault_error.hpp"

#include <system_error>
#include <utility>

namespace tavrenok::vault {

// Private, so every error comes from a factory; second and os_error default to empty for the
// single-payload kinds.
VaultError::VaultError(VaultErrorKind kind, std::string first, std::string second,
                       std::optional<int> os_error)
    : kind_(kind), first_(std::move(first)), second_(std::move(second)), os_error_(os_error) {}

VaultError VaultError::vault_not_found(std::string path) {
  return {VaultErrorKind::VaultNotFound, std::move(path)};
}
VaultError VaultError::vault_already_exists(std::string path) {
  return {VaultErrorKind::VaultAlreadyExists, std::move(path)};
}
// No payload: detail() is empty and message() is fixed text.
VaultError VaultError::invalid_passphrase() { return {VaultErrorKind::InvalidPassphrase, {}}; }
VaultError VaultError::access_refused(std::string text) {
  return {VaultErrorKind::AccessRefused, std::move(text)};
}
VaultError VaultError::config_not_found(std::string project, std::string environment) {
  return {VaultErrorKind::ConfigNotFound, std::move(project), std::move(environment)};
}
VaultError VaultError::user_not_found(std::string text) {
  return {VaultErrorKind::UserNotFound, std::move(text)};
}
VaultError VaultError::user_already_exists(std::string text) {
  return {VaultErrorKind::UserAlreadyExists, std::move(text)};
}
VaultError VaultError::invalid_json(std::string text) {
  return {VaultErrorKind::InvalidJson, std::move(text)};
}
// On Linux, os_error 2 gives "No such file or directory (os error 2)". The number is also kept in
// os_error_, so callers can test it without parsing text.
VaultError VaultError::io_failed(int os_error) {
  return {VaultErrorKind::IoFailed,
          std::system_category().message(os_error) + " (os error " + std::to_string(os_error) + ")",
          {},
          os_error};
}
// The path is prefixed after the system text is built, and os_error_ is kept, e.g. "<path>: No
// such file or directory (os error 2)".
VaultError VaultError::io_failed_at(const std::string& path, int os_error) {
  auto error = io_failed(os_error);
  error.first_ = path + ": " + error.first_;
  return error;
}
// Same kind as the numbered form, but os_error_ stays empty. os_error() alone tells the two
// IoFailed factories apart.
VaultError VaultError::io_failed(std::string text) { return {VaultErrorKind::IoFailed, std::move(text)}; }
VaultError VaultError::crypto_failed(std::string crypto_message) {
  return {VaultErrorKind::CryptoFailed, std::move(crypto_message)};
}
VaultError VaultError::serialization_failed(std::string message) {
  return {VaultErrorKind::SerializationFailed, std::move(message)};
}

// No payload, like invalid_passphrase and removed_by_other; the whole message is the template.
VaultError VaultError::changed_since_opened() { return {VaultErrorKind::ChangedSinceOpened, {}}; }
VaultError VaultError::unlisted_config(std::string project, std::string environment) {
  return {VaultErrorKind::UnlistedConfig, std::move(project), std::move(environment)};
}
VaultError VaultError::version_not_found(std::string project, std::string environment) {
  return {VaultErrorKind::VersionNotFound, std::move(project), std::move(environment)};
}

VaultError VaultError::removed_by_other() { return {VaultErrorKind::RemovedByOther, {}}; }
VaultError VaultError::damaged_config(std::string project, std::string environment) {
  return {VaultErrorKind::DamagedConfig, std::move(project), std::move(environment)};
}

// The two-slot kinds join first_ and second_ differently. config_not_found("api","prod") reads
// "Config not found: api/prod", while UnlistedConfig, VersionNotFound and DamagedConfig put " / "
// between the names.
std::string VaultError::message() const {
  switch (kind_) {
    case VaultErrorKind::VaultNotFound:
      return "Vault not found at: " + first_;
    case VaultErrorKind::VaultAlreadyExists:
      return "Vault already exists at: " + first_;
    case VaultErrorKind::InvalidPassphrase:
      return "Invalid passphrase";
    case VaultErrorKind::AccessRefused:
      return "Access denied: " + first_;
    case VaultErrorKind::ConfigNotFound:
      return "Config not found: " + first_ + "/" + second_;
    case VaultErrorKind::UserNotFound:
      return "User not found: " + first_;
    case VaultErrorKind::UserAlreadyExists:
      return "User already exists: " + first_;
    case VaultErrorKind::InvalidJson:
      return "Invalid JSON: " + first_;
    case VaultErrorKind::IoFailed:
      return "IO error: " + first_;
    case VaultErrorKind::CryptoFailed:
      return "Crypto error: " + first_;
    case VaultErrorKind::SerializationFailed:
      return "Serialization error: " + first_;
    case VaultErrorKind::ChangedSinceOpened:
      return "This configuration was changed by someone else since you opened it. Refresh to see the "
             "change; your text is kept.";
    case VaultErrorKind::UnlistedConfig:
      return "A configuration for " + first_ + " / " + second_ +
             " already exists in the vault, stored by another user, and is not in your list; nothing was "
             "replaced.";
    case VaultErrorKind::VersionNotFound:
      return "No other version of " + first_ + " / " + second_ +
             " has this id: it may have been kept, discarded or changed since. Refresh to see the versions "
             "there are; nothing was changed.";
    case VaultErrorKind::RemovedByOther:
      return "This configuration was removed or renamed by another user. Refresh to see the vault as it is; "
             "nothing was written.";
    case VaultErrorKind::DamagedConfig:
      return "Config " + first_ + " / " + second_ +
             " cannot be opened: the file is damaged or belongs elsewhere";
  }
  // Every case above returns. This is reached only when kind_ holds a value outside the
  // enumerators, and then falls back to the raw payload.
  return first_;
}

}  // namespace tavrenok::vault
