#include "shell/plugins/fs_operations.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/utf8.hpp"

namespace tavrenok::shell::plugins {

namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
  return what + " " + path.string() + ": " + reason;
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    return Err{describe("Cannot read file", path, std::generic_category().message(EISDIR))};
  }
  // A device or a pipe could be read without end.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return Err{describe("Cannot read file", path, "not a regular file")};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Err{describe("Cannot read file", path, std::generic_category().message(errno))};
  }
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (in.bad()) {
    return Err{describe("Cannot read file", path, "read error")};
  }
  return bytes;
}

Result<std::vector<std::uint8_t>, std::string> read_text_file_bytes(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !base::is_valid_utf8({reinterpret_cast<const char*>(bytes->data()), bytes->size()})) {
    return Err{describe("Cannot read file", path, "not valid UTF-8 text")};
  }
  return bytes;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

Status<std::string> make_directory(const std::filesystem::path& path, bool recursive,
                                   std::optional<unsigned> mode) {
  std::error_code ec;
  if (recursive) {
    std::filesystem::create_directories(path, ec);
  } else if (!std::filesystem::create_directory(path, ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  if (!ec && mode) {
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(*mode), ec);
  }
  if (ec) {
    return Err{describe("Cannot create folder", path, ec.message())};
  }
  return Unit{};
}

Result<std::vector<DirectoryEntry>, std::string> read_directory(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  std::vector<DirectoryEntry> entries;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    entries.push_back(DirectoryEntry{.name = it->path().filename().string(),
                                     .is_directory = it->is_directory(ignored),
                                     .is_file = it->is_regular_file(ignored),
                                     .is_symlink = it->is_symlink(ignored)});
  }
  if (ec) {
    return Err{describe("Cannot read folder", path, ec.message())};
  }
  std::ranges::sort(entries, {}, &DirectoryEntry::name);
  return entries;
}

Status<std::string> remove_path(const std::filesystem::path& path, bool recursive) {
  std::error_code ec;
  const bool existed = path_exists(path);
  if (recursive) {
    std::filesystem::remove_all(path, ec);
  } else {
    std::filesystem::remove(path, ec);
  }
  if (!ec && !existed) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (ec) {
    return Err{describe("Cannot remove", path, ec.message())};
  }
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
