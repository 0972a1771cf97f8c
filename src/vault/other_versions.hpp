#pragma once

// Finding a configuration's other versions: the files beside its configuration file that open as an
// entry of the same configuration, as a sync tool leaves them when two machines changed it at once.
// They take no lock: the public operations hold it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/config_entry.hpp"
#include "models/json_io.hpp"
#include "models/records.hpp"
#include "models/timestamp.hpp"
#include "vault/actor.hpp"
#include "vault/config_name.hpp"
#include "vault/file_bounds.hpp"
#include "vault/vault.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The configuration file itself, and where there is no usable vault key every member's own file:
// none of them is another version of what a reader sees.
bool is_configuration_file(std::string_view file_name, bool usable_key,
                           const models::VaultManifest& manifest);

struct FoundVersion {
  std::string id;
  std::string name;  // below .vault
  models::ConfigEntry entry;
  std::string sealed;  // the file's bytes as they were read, which the entry and the id come from
};

// The other versions that the user stored as `reader.username` can open, newest first. A file that
// cannot be read or opened, or holds an entry that does not belong in the folder (entry_place.hpp),
// is no version and is left out; one larger than a configuration file the program writes is not read
// (file_bounds.hpp). With `unopened`, a file that did not open is remembered and not read again until
// it changes.
Result<std::vector<FoundVersion>, VaultError> find_other_versions(const HeldVault& vault, ConfigName name,
                                                                  Actor reader,
                                                                  const models::VaultManifest& manifest,
                                                                  models::EntryParts parts,
                                                                  UnopenedFiles* unopened = nullptr);
// The version of that id, or VersionNotFound.
Result<FoundVersion, VaultError> find_other_version(const HeldVault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    std::string_view id, models::EntryParts parts,
                                                    UnopenedFiles* unopened = nullptr);

// Admin or Editor: removes the version's file within one change. The configuration as it stays is
// read within the same hold and returned (marked damaged when it is); when it cannot be read
// otherwise, or its "updated_at" is not a given `expected_updated_at`, nothing is removed.
Result<StoredConfig, VaultError> discard_version(const Vault& vault, ConfigName name, std::string_view id,
                                                 OpenManifest& manifest, Actor actor,
                                                 std::optional<models::Timestamp> expected_updated_at);

}  // namespace tavrenok::vault
