/*
 * Checks that each VaultError factory fills its message template, and that io_failed keeps a
 * numeric system error number only when it is given one.
 */
#include "vault/vault_error.hpp"

#include <gtest/gtest.h>

namespace tavrenok::vault {
namespace {

struct MessageCase {
  VaultError error;
  const char* message;
};

// config_not_found keeps the slash even when the environment is empty ("Billing/"). io_failed with
// a number renders the system text followed by "(os error N)", while a string argument is used as
// given. The last three kinds carry fixed sentences around the names.
TEST(VaultErrorTest, EveryKindFillsItsTemplate) {
  const MessageCase cases[] = {
      {VaultError::vault_not_found("/data/v"), "Vault not found at: /data/v"},
      {VaultError::vault_already_exists("/data/v/.vault"), "Vault already exists at: /data/v/.vault"},
      {VaultError::invalid_passphrase(), "Invalid passphrase"},
      {VaultError::access_refused("Only Admin can store configs"),
       "Access denied: Only Admin can store configs"},
      {VaultError::config_not_found("Payments", "Production"), "Config not found: Payments/Production"},
      {VaultError::config_not_found("Billing", ""), "Config not found: Billing/"},
      {VaultError::user_not_found("Bob"), "User not found: Bob"},
      {VaultError::user_already_exists("Alice"), "User already exists: Alice"},
      {VaultError::invalid_json("Project name cannot be empty"),
       "Invalid JSON: Project name cannot be empty"},
      {VaultError::io_failed(2), "IO error: No such file or directory (os error 2)"},
      {VaultError::io_failed(13), "IO error: Permission denied (os error 13)"},
      {VaultError::io_failed(std::string("stream did not contain valid UTF-8")),
       "IO error: stream did not contain valid UTF-8"},
      {VaultError::crypto_failed("Encryption failed: bad key"), "Crypto error: Encryption failed: bad key"},
      {VaultError::serialization_failed("missing field `version` at line 1 column 2"),
       "Serialization error: missing field `version` at line 1 column 2"},
      {VaultError::changed_since_opened(),
       "This configuration was changed by someone else since you opened it. Refresh to see the change; your "
       "text is kept."},
      {VaultError::unlisted_config("Billing", "prod"),
       "A configuration for Billing / prod already exists in the vault, stored by another user, and is not "
       "in "
       "your list; nothing was replaced."},
      {VaultError::damaged_config("Billing", "prod"),
       "Config Billing / prod cannot be opened: the file is damaged or belongs elsewhere"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
  }
}

// A number passed to io_failed comes back from os_error(). The string overload leaves os_error()
// empty.
TEST(VaultErrorTest, IoFailedKeepsTheSystemErrorNumber) {
  EXPECT_EQ(VaultError::io_failed(20).os_error(), 20);
  EXPECT_EQ(VaultError::io_failed(std::string("x")).os_error(), std::nullopt);
  EXPECT_EQ(VaultError::io_failed(20).kind(), VaultErrorKind::IoFailed);
}

}  // namespace
}  // namespace tavrenok::vault
