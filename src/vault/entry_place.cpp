#include "vault/entry_place.hpp"

#include <string>

#include "vault/name_check.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

bool entry_belongs(std::string_view project, std::string_view environment, const EntryPlace& place,
                   const ProjectFolderExists& project_folder_exists) {
  if (folder_name(environment) != place.environment_folder) return false;
  if (!place.shared_key) return true;
  const std::string folder = folder_name(project);
  if (folder == place.project_folder) return true;
  // A name that could be no folder names none that could be gone.
  if (name_refusal(NameKind::Project, project)) return false;
  return !project_folder_exists(folder);
}

}  // namespace tavrenok::vault
