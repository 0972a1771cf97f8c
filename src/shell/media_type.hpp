#pragma once

#include <string>
#include <string_view>

namespace tavrenok::shell {

// The media type an asset is served with: by the path's extension, and by its content when
// the extension is not one the interface's build writes.
std::string media_type_for(std::string_view path, std::string_view content);

}  // namespace tavrenok::shell
