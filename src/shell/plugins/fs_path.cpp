/*
 * Turns text sent by a page into an absolute, lexically normalized path, decoding "file:"
 * addresses through GLib, and then tests it against the plug-in's scope.
 */
#include "shell/plugins/fs_path.hpp"

#include <glib.h>

#include <memory>

#include "shell/glib_owner.hpp"

namespace tavrenok::shell::plugins {

Result<std::filesystem::path, std::string> resolve_fs_path(std::string_view text) {
  std::filesystem::path path;
  if (text.starts_with("file:")) {
    const std::string uri(text);
    GError* failure = nullptr;
    char* host_name = nullptr;
    // The host name and the error are each held by a wrapper, so both are freed on every return.
    const GCharPtr local(g_filename_from_uri(uri.c_str(), &host_name, &failure));
    const GCharPtr host(host_name);
    const GOwned<GError> error(failure);
    // Another machine's file cannot be reached by a local path.
    const bool remote = host && std::string_view(host.get()) != "localhost";
    if (!local || remote) {
      return Err{"Invalid file URL: " + uri};
    }
    path = local.get();
  } else {
    path = std::string(text);
  }
  if (path.empty() || !path.is_absolute()) {
    return Err{"Path must be absolute: " + std::string(text)};
  }
  // Only the text is rewritten and links are not followed: "/a/b/../c" becomes "/a/c".
  return path.lexically_normal();
}

Result<std::filesystem::path, std::string> resolve_scoped_path(std::string_view text,
                                                               const ScopeList* scope) {
  auto path = resolve_fs_path(text);
  if (!path) {
    return path;
  }
  if (scope == nullptr || !scope_allows(*scope, "path", path->string())) {
    return Err{"Path not allowed: " + path->string()};
  }
  return path;
}

}  // namespace tavrenok::shell::plugins
