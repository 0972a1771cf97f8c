/*
 * Rebuilds a policy header one semicolon-separated directive at a time: each directive is trimmed
 * of spaces and tabs, blank ones are dropped, and the rest are rejoined with "; ". Only a
 * directive named exactly script-src gets extra sources: the global hashes, then the page's, each
 * after one space.
 */
#include "shell/content_security_policy.hpp"

namespace tavrenok::shell {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string page_policy_header(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                               const std::vector<std::string_view>& page_hashes) {
  std::string header;
  while (!policy.empty()) {
    const auto end = policy.find(';');
    const std::string_view directive = trimmed(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
    if (directive.empty()) continue;

    if (!header.empty()) header += "; ";
    header += directive;
    // A bare "script-src" has no space, so its name is its whole text and it still gets the
    // hashes.
    const std::string_view name = directive.substr(0, directive.find(' '));
    if (name != "script-src") continue;
    for (const auto* list : {&script_hashes, &page_hashes}) {
      for (std::string_view hash : *list) {
        header += ' ';
        header += hash;
      }
    }
  }
  return header;
}

}  // namespace tavrenok::shell
