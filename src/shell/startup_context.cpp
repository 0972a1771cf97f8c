/*
 * Builds the startup context from the compiled-in data and stops at the first failure: the app
 * configuration is checked first, then the permission grant, then the icon's size.
 */
#include "shell/startup_context.hpp"

namespace tavrenok::shell {

Result<StartupContext, std::string> build_startup_context(EmbeddedAssets assets,
                                                          const CompiledConfig& compiled) {
  auto parsed = parse_app_config(compiled.app_json);
  if (!parsed) return pass_up(parsed);
  auto grant = parse_permission_grant(compiled.permission_grant_json);
  if (!grant) return pass_up(grant);

  // 32 × 32 pixels × 4 bytes gives 4096; a 4095-byte icon fails with "the window icon has 4095
  // bytes, not 4096".
  constexpr std::size_t kIconBytes = std::size_t{kWindowIconSide} * kWindowIconSide * 4;
  if (compiled.window_icon_rgba.size() != kIconBytes) {
    return Err{"the window icon has " + std::to_string(compiled.window_icon_rgba.size()) + " bytes, not " +
               std::to_string(kIconBytes)};
  }
  // The WindowIcon views the compiled bytes through a span, so they must outlive the context.
  return StartupContext{std::move(parsed->config), std::move(assets),
                        WindowIcon{compiled.window_icon_rgba, kWindowIconSide, kWindowIconSide},
                        std::move(parsed->package), PermissionAuthority(std::move(grant).value())};
}

}  // namespace tavrenok::shell
