/*
 * Reads the file-system plug-in's options object member by member into FsOptions, refusing a wrong
 * type with an "Invalid file options:" text.
 */
#include "shell/plugins/fs_options.hpp"

namespace tavrenok::shell::plugins {

namespace {

using Json = nlohmann::json;

Err<std::string> invalid(const std::string& what) { return Err{"Invalid file options: " + what}; }

}  // namespace

Result<FsOptions, std::string> parse_fs_options(const Json& options) {
  FsOptions parsed;
  if (options.is_null()) {
    return parsed;
  }
  if (!options.is_object()) {
    return invalid("\"options\" must be an object");
  }
  for (const auto& [key, value] : options.items()) {
    // A null member keeps its default, as if it were absent.
    if (value.is_null()) {
      continue;
    }
    // The four flags share one type check; an unknown key leaves `flag` null and is then ignored.
    bool* flag = key == "recursive"   ? &parsed.recursive
                 : key == "append"    ? &parsed.write.append
                 : key == "create"    ? &parsed.write.create
                 : key == "createNew" ? &parsed.write.create_new
                                      : nullptr;
    if (flag != nullptr) {
      if (!value.is_boolean()) {
        return invalid("\"" + key + "\" must be true or false");
      }
      *flag = value.get<bool>();
    } else if (key == "mode") {
      // Only non-negative integers up to 07777 pass: 0o755 arrives as 493 and is kept, while 4096,
      // -1 or 7.5 is refused.
      if (!value.is_number_unsigned() || value.get<unsigned long long>() > 07777) {
        return invalid("\"mode\" must be permission bits from 0 to 0o7777");
      }
      parsed.mode = value.get<unsigned>();
      // The same bits serve both mkdir and writes.
      parsed.write.mode = parsed.mode;
    } else if (key == "baseDir") {
      return invalid("base folders are not supported; give an absolute path");
    }
  }
  return parsed;
}

}  // namespace tavrenok::shell::plugins
