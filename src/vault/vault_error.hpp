#pragma once

// The one error of every vault operation: fifteen kinds, each with one message template.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavrenok::vault {

enum class VaultErrorKind {
  VaultNotFound,        // "Vault not found at: {}"
  VaultAlreadyExists,   // "Vault already exists at: {}"
  InvalidPassphrase,    // "Invalid passphrase"
  AccessRefused,        // "Access denied: {}"
  ConfigNotFound,       // "Config not found: {}/{}"
  UserNotFound,         // "User not found: {}"
  UserAlreadyExists,    // "User already exists: {}"
  InvalidJson,          // "Invalid JSON: {}"
  IoFailed,             // "IO error: {}"
  CryptoFailed,         // "Crypto error: {}"
  SerializationFailed,  // "Serialization error: {}"
  // A whole-document save whose configuration changed since the page loaded it.
  ChangedSinceOpened,  // "This configuration was changed by someone else since you opened it. ..."
  // A write to a configuration that the vault holds but the acting user's copy does not list.
  UnlistedConfig,  // "A configuration for {} / {} already exists in the vault, stored by another user, ..."
  // An other version that a configuration's folder does not hold (any more).
  VersionNotFound,  // "No other version of {} / {} has this id: ..."
  // A write to a listed configuration whose file another user has removed or renamed away.
  RemovedByOther,  // "This configuration was removed or renamed by another user. ..."
  // A configuration file that does not open as an entry, or holds one that belongs elsewhere.
  DamagedConfig,  // "Config {} / {} cannot be opened: the file is damaged or belongs elsewhere"
};

class VaultError {
 public:
  static VaultError vault_not_found(std::string path);
  static VaultError vault_already_exists(std::string path);
  static VaultError invalid_passphrase();
  static VaultError access_refused(std::string text);
  static VaultError config_not_found(std::string project, std::string environment);
  static VaultError user_not_found(std::string text);
  static VaultError user_already_exists(std::string text);
  static VaultError invalid_json(std::string text);
  // An operating-system error number: "<system description> (os error N)".
  static VaultError io_failed(int os_error);
  // The same, naming the path it concerns: "<path>: <system description> (os error N)".
  static VaultError io_failed_at(const std::string& path, int os_error);
  // A file-work failure that carries no error number, e.g. "stream did not contain valid UTF-8".
  static VaultError io_failed(std::string text);
  // The message text of the CryptoError that sealing gave.
  static VaultError crypto_failed(std::string crypto_message);
  // The message of the JSON reader or writer, its position already appended where it has one.
  static VaultError serialization_failed(std::string message);
  static VaultError changed_since_opened();
  // The project and environment names as the caller gave them.
  static VaultError unlisted_config(std::string project, std::string environment);
  // The project and environment names as the caller gave them.
  static VaultError version_not_found(std::string project, std::string environment);
  static VaultError removed_by_other();
  // The project and environment names as the caller gave them.
  static VaultError damaged_config(std::string project, std::string environment);

  VaultErrorKind kind() const noexcept { return kind_; }
  // The payload text (for ConfigNotFound the project name); empty for InvalidPassphrase.
  const std::string& detail() const noexcept { return first_; }
  // The system error number of an IoFailed made from one.
  std::optional<int> os_error() const noexcept { return os_error_; }

  // The template with the payload filled in: the text that reaches the user.
  std::string message() const;

  friend bool operator==(const VaultError&, const VaultError&) = default;

 private:
  VaultError(VaultErrorKind kind, std::string first, std::string second = {},
             std::optional<int> os_error = {});

  VaultErrorKind kind_;
  std::string first_;
  std::string second_;
  std::optional<int> os_error_;
};

}  // namespace tavrenok::vault
