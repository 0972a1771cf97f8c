#pragma once

// Replacing a file whole: the bytes go to a temporary file beside the target, are flushed to
// disk, and the temporary is renamed over the target, so a reader sees the old file or the new
// one and never a part of either.

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrenok::base {

// The writer's one write(2); a test puts in one that cuts a write short.
using WriteSome = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

struct AtomicWriteOptions {
  std::optional<unsigned> mode;  // permission bits of the new file; otherwise 0666 less the umask
  bool keep_existing = false;    // fail (EEXIST) rather than replace a target that exists by then
  WriteSome write_some;          // write(2) itself when empty
  int folder = AT_FDCWD;         // an open folder: `path` is then a name inside that folder
};

// Writes `pieces` one after another as the new content of `path`: a temporary file beside it,
// flushed, renamed over it (or linked, with keep_existing), the folder flushed. The folder must
// exist. On failure the target is as it was, no temporary is left, and the error is the failing
// call's errno.
std::error_code write_file_atomically(const std::string& path, std::span<const std::string_view> pieces,
                                      const AtomicWriteOptions& options = {});

// The folder part of `path`: "." for a bare name, "/" for a name in the root.
std::string parent_folder(const std::string& path);

// A name in the path's folder for a temporary or staged file: "..{purpose}-" and 16 random hex
// digits, whatever the length of the path's own name.
std::string sibling_temporary_path(const std::string& path, std::string_view purpose);

}  // namespace tavrenok::base
