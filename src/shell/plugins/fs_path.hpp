#pragma once

// Turns the path a page sends (a plain path or a "file:" address) into the
// absolute, lexically normal path that the scope is tested against.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/permission_grant.hpp"

namespace tavrenok::shell::plugins {

// A "file:" address is decoded to its local path; any other text is taken as a
// path. Relative paths are refused: the program has no working folder the page
// could mean.
Result<std::filesystem::path, std::string> resolve_fs_path(std::string_view text);

// resolve_fs_path, then the plug-in's scope on the record field "path":
// "Path not allowed: {}" when the scope (or a missing one) does not admit it.
Result<std::filesystem::path, std::string> resolve_scoped_path(std::string_view text, const ScopeList* scope);

}  // namespace tavrenok::shell::plugins
