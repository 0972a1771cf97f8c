/*
 * Bounds which files beside a vault's own files get read. largest_written gives the ceiling for
 * each kind, and refuse_too_large rejects a sealed file above it before it is written. pass_over
 * skips a listed file that is not regular, exceeds the ceiling, or matches an identity remembered
 * as failing to open. remember_tried records the outcome, forgetting the name on success. An
 * identity combines device, inode, size and both times, so a change to any of them gets a
 * remembered file tried again.
 */
#include "vault/file_bounds.hpp"

namespace tavrenok::vault {

std::size_t largest_written(WrittenKind kind) noexcept {
  return kind == WrittenKind::Config ? kMaxConfigFileSize : kMaxMembersFileSize;
}

std::optional<VaultError> refuse_too_large(WrittenKind kind, std::size_t size) {
  const std::size_t largest = largest_written(kind);
  if (size <= largest) return std::nullopt;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Size rounds up, limit down: a sealed configuration of 64 MiB plus one byte gives (67108865 +
  // 1048575) / 1048576 = 65, so "65 MiB, more than the 64 MiB". Exactly 64 MiB passes.
  const std::string sizes = std::to_string((size + kMiB - 1) / kMiB) + " MiB, more than the " +
                            std::to_string(largest / kMiB) + " MiB";
  if (kind == WrittenKind::Config) {
    return VaultError::invalid_json("the configuration is too large to store: sealed it takes " + sizes +
                                    " a configuration file may hold");
  }
  return VaultError::serialization_failed("the members record is too large to write: sealed it takes " +
                                          sizes + " it may hold");
}

FileIdentity identity_of(const FolderEntry& entry) {
  // Whole nanoseconds since the epoch, so both times compare exactly as integers alongside the
  // other fields.
  const auto nanoseconds = [](std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  };
  return {entry.device, entry.inode, entry.size, nanoseconds(entry.modified), nanoseconds(entry.changed)};
}

bool UnopenedFiles::holds(const std::string& name, const FileIdentity& identity) const {
  const auto found = files_.find(name);
  return found != files_.end() && found->second == identity;
}

void UnopenedFiles::remember(const std::string& name, const FileIdentity& identity) {
  // A name tried again replaces its earlier identity, so only the latest failure counts.
  files_.insert_or_assign(name, identity);
}

void UnopenedFiles::forget(const std::string& name) { files_.erase(name); }

bool may_be_written(const FolderEntry& entry, WrittenKind kind) noexcept {
  return entry.is_regular && entry.size <= largest_written(kind);
}

bool pass_over(const FolderEntry& entry, const std::string& name, WrittenKind kind,
               const UnopenedFiles* unopened) {
  // Type and size are judged first, without `unopened`; with null `unopened` they are the only
  // test.
  if (!may_be_written(entry, kind)) return true;
  return unopened != nullptr && unopened->holds(name, identity_of(entry));
}

void remember_tried(UnopenedFiles* unopened, const FolderEntry& entry, const std::string& name, bool opened) {
  if (unopened == nullptr) return;
  // An opened file is forgotten so it is read normally again; a failed one is remembered as it is
  // now listed.
  if (opened) {
    unopened->forget(name);
  } else {
    unopened->remember(name, identity_of(entry));
  }
}

}  // namespace tavrenok::vault
