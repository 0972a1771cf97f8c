#pragma once

// Sealing, writing and reading configuration files. They take no lock: the public operations
// hold it.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "models/config_entry.hpp"
#include "models/json_io.hpp"
#include "models/records.hpp"
#include "models/timestamp.hpp"
#include "vault/actor.hpp"
#include "vault/config_name.hpp"
#include "vault/file_changes.hpp"
#include "vault/vault.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The sealed text of a configuration file and its name below .vault.
struct SealedFile {
  std::string name;
  std::string text;
};
// Seals the entry as write_config would write it, touching no file.
Result<SealedFile, VaultError> seal_config(const ConfigWrite& write);
// Seals and writes one configuration file, creating its folders.
Status<VaultError> write_config(FileChanges& changes, const ConfigWrite& write);

// Why the user stored as `reader.username` may not read the configuration, if they may not: no such
// user, a role that may not read the environment, or a name that fails the name check.
std::optional<VaultError> refuse_reader(ConfigName name, Actor reader, const models::VaultManifest& manifest);
// A file sealed under a passphrase, as text and opened: InvalidPassphrase when it does not open.
Result<std::string, VaultError> open_under_passphrase(const HeldVault& vault, const std::string& name,
                                                      std::string_view passphrase);
// Reads the entry from an opened configuration text, which it wipes.
Result<models::ConfigEntry, VaultError> open_config_entry(std::string& opened, models::EntryParts parts);

// Whether an entry of these names, read from the folder of `name`, belongs there (entry_belongs);
// `shared_key`: it was sealed under the vault key.
bool belongs_in(const HeldVault& vault, ConfigName name, std::string_view project,
                std::string_view environment, bool shared_key);

// The configuration as the user stored as `reader.username` reads it. A file that does not open as
// an entry, or holds one that does not belong in its folder, is DamagedConfig.
Result<models::ConfigEntry, VaultError> read_config(const HeldVault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    models::EntryParts parts = models::EntryParts::All);
// ChangedSinceOpened when `expected_updated_at` is given and is not the stored configuration's
// "updated_at": the page showed another configuration than the one a change would act on.
std::optional<VaultError> refuse_changed_since(const models::ConfigEntry& current,
                                               std::optional<models::Timestamp> expected_updated_at);

}  // namespace tavrenok::vault
