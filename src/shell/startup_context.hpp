#pragma once

// Everything the shell needs before it opens the window, built once on the context thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/app_config.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/permission_grant.hpp"

namespace tavrenok::shell {

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // rows from the top, 8 bits a channel
  int width = 0;
  int height = 0;
};

// The configuration data the build compiles in.
struct CompiledConfig {
  std::string_view app_json;
  std::string_view permission_grant_json;
  std::span<const std::uint8_t> window_icon_rgba;  // 32 x 32
};

struct StartupContext {
  AppConfig config;
  EmbeddedAssets assets;
  WindowIcon window_icon;
  PackageInfo package;
  PermissionAuthority authority;
};

inline constexpr int kWindowIconSide = 32;

Result<StartupContext, std::string> build_startup_context(EmbeddedAssets assets,
                                                          const CompiledConfig& compiled);

}  // namespace tavrenok::shell
