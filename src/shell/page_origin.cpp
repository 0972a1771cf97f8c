/*
 * A call is Local only when the last committed document and the active address are both the
 * application's; otherwise it is Remote.
 */
#include "shell/page_origin.hpp"

#include "shell/asset_scheme.hpp"

namespace tavrenok::shell {

void PageOrigin::committed(std::string_view uri) { committed_is_app_ = is_app_uri(uri); }

ExecutionContext PageOrigin::of_call(std::string_view active_uri) const {
  return committed_is_app_ && is_app_uri(active_uri) ? ExecutionContext::Local : ExecutionContext::Remote;
}

}  // namespace tavrenok::shell
