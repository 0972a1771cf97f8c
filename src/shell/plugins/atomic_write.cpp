#include "shell/plugins/atomic_write.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/atomic_file.hpp"

namespace tavrenok::shell::plugins {

namespace {

std::string reason_of(int error_number) { return std::generic_category().message(error_number); }

}  // namespace

Status<std::string> write_file_atomically(const std::filesystem::path& requested,
                                          std::span<const std::uint8_t> bytes, const WriteOptions& options) {
  const auto fail = [&](const std::string& reason) {
    return Err{"Cannot write file " + requested.string() + ": " + reason};
  };

  // Writing through a link replaces the file it points to, not the link.
  std::error_code ec;
  std::filesystem::path target = requested;
  if (std::filesystem::is_symlink(requested, ec)) {
    target = std::filesystem::weakly_canonical(requested, ec);
    if (ec) {
      return fail(ec.message());
    }
  }

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return fail("not a regular file");
  }
  if (exists && options.create_new) {
    return fail(reason_of(EEXIST));
  }
  if (!exists && (!options.create && !options.create_new)) {
    return fail(reason_of(ENOENT));
  }

  std::vector<std::uint8_t> previous;
  if (exists && options.append) {
    std::ifstream in(target, std::ios::binary);
    if (!in) {
      return fail(reason_of(errno));
    }
    previous.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      return fail("read error");
    }
  }

  const std::optional<unsigned> mode = options.mode ? options.mode
                                       : exists     ? std::optional<unsigned>(existing.st_mode & 07777)
                                                    : std::nullopt;
  const std::string_view pieces[] = {
      {reinterpret_cast<const char*>(previous.data()), previous.size()},
      {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
  };
  base::AtomicWriteOptions how;
  how.mode = mode;
  how.keep_existing = options.create_new;
  if (const auto error = base::write_file_atomically(target.string(), pieces, how)) {
    return fail(reason_of(error.value()));
  }
  return Unit{};
}

}  // namespace tavrenok::shell::plugins
