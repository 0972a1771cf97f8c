#pragma once

// The allow and deny patterns of a plug-in's global scope, and the tests that
// keep the file-system and opener plug-ins inside them.

#include <string>
#include <string_view>
#include <vector>

namespace tavrenok::shell::plugins {

struct Scope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

enum class GlobMode {
  // "*" and "?" match any character: for addresses, where "https://*" covers every page.
  Text,
  // "*" and "?" stop at "/", "**" crosses it: for file-system paths.
  Path,
};

// True when `pattern` matches the whole of `text`.
bool glob_match(std::string_view pattern, std::string_view text, GlobMode mode);

// True when some allow pattern matches and no deny pattern does.
bool scope_admits(const Scope& scope, std::string_view text, GlobMode mode);

}  // namespace tavrenok::shell::plugins
