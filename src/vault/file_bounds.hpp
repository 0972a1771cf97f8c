#pragma once

// Which files beside a vault's own files are read. Anyone who can write the folder can leave a
// file of any size under a name that looks like a version or a members copy, and every command
// looks beside the files it reads: a file the program cannot have written is judged by its
// listing alone, and one that did not open is not read again until it changes.
//
// The vault's own files (a configuration's config.enc or member's file, members.enc, a manifest
// copy) keep kMaxVaultFileSize: one of them that does not open fails closed and is shown.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "vault/file_system.hpp"
#include "vault/folder_look.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// What a file beside may be a copy of.
enum class WrittenKind {
  // A configuration file, or another version of one: a sealed entry.
  Config,
  // A copy of the members record.
  Members,
};

// The largest configuration file the program writes. The page imports files of at most 16 MiB; an
// entry holds its document and the flattened map (about as large again), and the seal's Base64
// adds a third: some 43 MiB. A larger document, pasted or grown by edits, is refused. Far below
// kMaxVaultFileSize: a file beside that is larger is judged by its size alone, at no cost.
inline constexpr std::size_t kMaxConfigFileSize = std::size_t{64} << 20;
// The largest members record the program writes: an event is some 300 bytes of text for a user
// with a few assignments, 400 sealed, so this holds some 40,000 users.
inline constexpr std::size_t kMaxMembersFileSize = std::size_t{16} << 20;

std::size_t largest_written(WrittenKind kind) noexcept;

// Refuses, before it is written, a sealed file of `size` bytes that is larger than the program
// writes of its kind: a copy of it beside would not be read.
std::optional<VaultError> refuse_too_large(WrittenKind kind, std::size_t size);

// What tells the file apart from the one it was when listed before.
FileIdentity identity_of(const FolderEntry& entry);

// The files beside that did not open, by their name below .vault, as each was when it was tried.
// A session keeps one; it is used by one thread at a time.
class UnopenedFiles {
 public:
  bool holds(const std::string& name, const FileIdentity& identity) const;
  void remember(const std::string& name, const FileIdentity& identity);
  void forget(const std::string& name);
  void clear() noexcept { files_.clear(); }

 private:
  std::map<std::string, FileIdentity> files_;
};

// Whether the listed file may be one the program wrote of `kind`: a regular file no larger.
bool may_be_written(const FolderEntry& entry, WrittenKind kind) noexcept;

// Whether the listed file beside, `name` below .vault, is passed over unread: not one the program
// may have written of `kind`, or unopened since it was last tried (`unopened` may be null: nothing
// is remembered).
bool pass_over(const FolderEntry& entry, const std::string& name, WrittenKind kind,
               const UnopenedFiles* unopened);
// Records how the file beside came out when it was tried.
void remember_tried(UnopenedFiles* unopened, const FolderEntry& entry, const std::string& name, bool opened);

}  // namespace tavrenok::vault
