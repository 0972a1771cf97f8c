#pragma once

// The one test that binds a sealed configuration entry to the folder it was read from. Anyone who
// can write the vault folder can copy a file into another environment's folder without a key, and
// roles are kept by the program: so every reader of a configuration file takes an entry only where
// it belongs.

#include <functional>
#include <string_view>

namespace tavrenok::vault {

// The folders a configuration file was read from, below the configs folder, and the vault's form.
struct EntryPlace {
  std::string_view project_folder;
  std::string_view environment_folder;
  bool shared_key = true;  // config.enc under the vault key; else the reader's own config_<name>.enc
};

// Whether an environment folder of these names is below the configs folder.
using ConfigFolderExists =
    std::function<bool(std::string_view project_folder, std::string_view environment_folder)>;

// True when the entry's names belong in `place`. The environment is always compared: the role rule
// depends on it alone. In the shared-key form so is the project, except that an entry naming another
// project still belongs when that project has no folder of the entry's environment: a rename seals a
// project's files again and moves its folder in separate steps, and an older program moved it
// without sealing them again. A copy from another project's folder is told by that folder. In the
// per-user form the project is not compared: the file is the reader's own by its name and opens only
// under their passphrase, and a rename seals again only the renaming admin's files, so a member's own
// files keep the name they were stored under.
bool entry_belongs(std::string_view project, std::string_view environment, const EntryPlace& place,
                   const ConfigFolderExists& config_folder_exists);

}  // namespace tavrenok::vault
