#pragma once

// The application's own URI scheme: serves the embedded assets to the window, every page
// with the content-security policy extended by the script hashes.

#include <string>
#include <string_view>

#include "shell/embedded_assets.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace tavrenok::shell {

inline constexpr std::string_view kAppScheme = "tavrenok";
inline constexpr std::string_view kAppOrigin = "tavrenok://localhost";

struct AssetServer {
  const EmbeddedAssets& assets;
  std::string content_security_policy;
};

// `server` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetServer& server);

// True when `uri` is a page of the application itself.
bool is_app_uri(std::string_view uri);

}  // namespace tavrenok::shell
