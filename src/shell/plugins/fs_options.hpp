#pragma once

// The options object that the file-system binding sends with a call: under "options"
// in the argument object, or as JSON text in the "options" header of a write.
// Members other than those below are ignored.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "shell/plugins/atomic_write.hpp"

namespace tavrenok::shell::plugins {

struct FsOptions {
  bool recursive = false;        // "recursive": mkdir and remove
  WriteOptions write;            // "append", "create", "createNew", "mode": write_text_file
  std::optional<unsigned> mode;  // "mode": mkdir
};

// Absent or null `options` means every default. "baseDir" is refused: the page gives
// absolute paths, and no base folder of the program is meant to be reachable by name.
Result<FsOptions, std::string> parse_fs_options(const nlohmann::json& options);

}  // namespace tavrenok::shell::plugins
