#include "vault/sync_transfer_names.hpp"

namespace tavrenok::vault {
namespace {

// A name in transfer begins with `prefix` and ends with `suffix`, with at least one character of
// the file's own name between them when both are given.
struct TransferName {
  std::string_view prefix;
  std::string_view suffix;
};

constexpr TransferName kTransferNames[] = {
    // Syncthing downloads into this name beside the file and renames it into place when done.
    {".syncthing.", ".tmp"},
    // Syncthing's form of the same where a name may not begin with a dot.
    {"~syncthing~", ".tmp"},
    // Nextcloud and ownCloud write a transfer under the final name with this ending.
    {"", ".part"},
    // Resilio Sync keeps a file it is still receiving under this ending.
    {"", ".!sync"},
    // Temporary and lock files of sync tools and of the editors they carry along.
    {".~", ""},
};

}  // namespace

bool is_sync_transfer_name(std::string_view file_name) noexcept {
  for (const auto& name : kTransferNames) {
    const bool both = !name.prefix.empty() && !name.suffix.empty();
    if (file_name.size() < name.prefix.size() + name.suffix.size() + (both ? 1 : 0)) continue;
    if (file_name.starts_with(name.prefix) && file_name.ends_with(name.suffix)) return true;
  }
  return false;
}

}  // namespace tavrenok::vault
