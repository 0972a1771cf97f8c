/*
 * Matches glob patterns against whole texts, and combines them into the allow and deny decision of
 * a plug-in scope.
 */
#include "shell/plugins/scope.hpp"

#include <algorithm>

namespace tavrenok::shell::plugins {

namespace {

bool match_from(std::string_view pattern, std::string_view text, GlobMode mode) {
  // Recursive only at stars; patterns in a grant are short, so the depth stays small.
  while (!pattern.empty()) {
    const char p = pattern.front();
    if (p == '*') {
      const bool crosses = mode == GlobMode::Text || pattern.starts_with("**");
      pattern.remove_prefix(pattern.starts_with("**") ? 2 : 1);
      // Tries every length the star can take, shortest first, and stops at the end of the text or
      // at a slash it may not cross.
      for (std::size_t taken = 0;; ++taken) {
        if (match_from(pattern, text.substr(taken), mode)) {
          return true;
        }
        if (taken == text.size() || (!crosses && text[taken] == '/')) {
          return false;
        }
      }
    }
    if (text.empty()) {
      return false;
    }
    if (p == '?') {
      if (mode == GlobMode::Path && text.front() == '/') {
        return false;
      }
    } else if (p != text.front()) {
      return false;
    }
    pattern.remove_prefix(1);
    text.remove_prefix(1);
  }
  // An exhausted pattern matches only an exhausted text, so a match covers the text from end to
  // end.
  return text.empty();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, GlobMode mode) {
  return match_from(pattern, text, mode);
}

bool scope_admits(const Scope& scope, std::string_view text, GlobMode mode) {
  const auto matches = [&](const std::string& pattern) { return glob_match(pattern, text, mode); };
  // An empty allow list admits nothing, and a deny match overrides any allow.
  return std::ranges::any_of(scope.allow, matches) && std::ranges::none_of(scope.deny, matches);
}

}  // namespace tavrenok::shell::plugins
