#pragma once

// The file-system plug-in's operations on already resolved, scope-checked paths.
// Each error is a text for the page: "{what} {path}: {reason}".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tavrenok::shell::plugins {

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  bool is_symlink = false;
};

// The largest file the page may read, well above any configuration: the whole file is held
// in memory, and once more in the page.
inline constexpr std::size_t kReadFileLimit = std::size_t{16} * 1024 * 1024;

// The bytes of a regular file of at most kReadFileLimit bytes.
Result<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::filesystem::path& path);

// The bytes of a file that must be UTF-8 text; any other content is an error, so the
// page never shows a decoding's replacement characters as if they were the file.
Result<std::vector<std::uint8_t>, std::string> read_text_file_bytes(const std::filesystem::path& path);

bool path_exists(const std::filesystem::path& path);

// `mode`, when given, becomes the permission bits of each folder the call creates; a folder
// that exists already, or that a link leads to, keeps its own.
Status<std::string> make_directory(const std::filesystem::path& path, bool recursive,
                                   std::optional<unsigned> mode = std::nullopt);

// Entries sorted by name.
Result<std::vector<DirectoryEntry>, std::string> read_directory(const std::filesystem::path& path);

// Without `recursive`, only a file or an empty folder.
Status<std::string> remove_path(const std::filesystem::path& path, bool recursive);

}  // namespace tavrenok::shell::plugins
