#pragma once

// The names under which sync tools keep a file they are still bringing in. Such a file is the
// tool's own: it may be torn or stale, is renamed into place or deleted by the tool, and exists on
// one machine only, so it is never taken for a version of a configuration or for a copy of the
// members record.

#include <string_view>

namespace tavrenok::vault {

// Whether `file_name` (a name, not a path) is one of a sync tool's names for a file in transfer.
bool is_sync_transfer_name(std::string_view file_name) noexcept;

}  // namespace tavrenok::vault
