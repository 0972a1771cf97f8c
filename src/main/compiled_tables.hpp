#pragma once

// The tables the build generates: the interface's files from the asset packer, and the
// configuration, permission grant and window icon from config/ and icons/.

#include "shell/embedded_assets.hpp"
#include "shell/startup_context.hpp"

namespace tavrenok::compiled {

shell::EmbeddedAssets embedded_assets();

shell::CompiledConfig configuration();

}  // namespace tavrenok::compiled
