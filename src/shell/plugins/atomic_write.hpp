#pragma once

// Replaces a file whole: the bytes go to a temporary file beside the target,
// are flushed to disk, and the temporary is renamed over the target, so a
// reader sees the old file or the new one and never a part of either.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "models/result.hpp"

namespace tavrenok::shell::plugins {

struct WriteOptions {
  bool append = false;           // the new file is the old content followed by the bytes
  bool create = true;            // false: the target must already exist
  bool create_new = false;       // true: the target must not exist yet
  std::optional<unsigned> mode;  // permission bits; otherwise those of the old file, or 0666 less the umask
};

// Errors read "Cannot write file {path}: {reason}"; on any error the target is unchanged.
Status<std::string> write_file_atomically(const std::filesystem::path& target,
                                          std::span<const std::uint8_t> bytes,
                                          const WriteOptions& options = {});

}  // namespace tavrenok::shell::plugins
