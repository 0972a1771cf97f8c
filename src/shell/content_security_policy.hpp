#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrenok::shell {

// The policy header of one page: `policy` ("directive sources; directive sources") with
// the global and the page's own script hashes appended to its "script-src" sources.
// Every other directive is sent as configured.
std::string page_policy_header(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                               const std::vector<std::string_view>& page_hashes);

}  // namespace tavrenok::shell
