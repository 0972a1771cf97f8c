#pragma once

// The fs plug-in's writes: its options (append, create, create-new, mode) on top of the one
// atomic writer, so a reader sees the old file or the new one and never a part of either.
// A new file is its owner's alone (0600) unless a mode is asked for; the mode of a file that
// was at the path never carries over.
// A write never goes through a link: a link at the path is replaced by the new file, and a
// link among the folders on the way refuses the write, so the bytes land where the path says.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tavrenok::shell::plugins {

struct WriteOptions {
  bool append = false;           // the new file is the old content followed by the bytes
  bool create = true;            // false: the target must already exist
  bool create_new = false;       // true: the target must not exist yet
  std::optional<unsigned> mode;  // permission bits; otherwise kPrivateFileMode
};

// The mode of a written file that asks for none, whatever the umask or the file it replaces.
inline constexpr unsigned kPrivateFileMode = 0600;

// Errors read "Cannot write file {path}: {reason}"; on any error the target is unchanged.
// A link at the path counts as an existing entry with neither content nor mode of its own;
// what it points to is never read, written or changed.
Status<std::string> write_file_bytes(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                     const WriteOptions& options = {});

}  // namespace tavrenok::shell::plugins
