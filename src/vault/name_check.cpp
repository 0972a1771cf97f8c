#include "vault/name_check.hpp"

#include <algorithm>

namespace tavrenok::vault {

bool passes_name_check(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> name_refusal(NameKind kind, std::string_view name) {
  const char* what = kind == NameKind::Project       ? "Project"
                     : kind == NameKind::Environment ? "Environment"
                                                     : "User";
  if (!passes_name_check(name)) {
    return std::string(what) + " name contains invalid characters";
  }
  if (kind == NameKind::User) {
    if (name.empty()) {
      return std::string("User name cannot be empty");
    }
    return std::nullopt;
  }
  // Either would put the files into the parent's folder, beside other entries' files.
  if (name.empty() || name == ".") {
    return std::string(what) + " name cannot be empty or \".\"";
  }
  return std::nullopt;
}

std::optional<VaultError> refuse_names(ConfigName name) {
  if (auto refusal = name_refusal(NameKind::Project, name.project)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  if (auto refusal = name_refusal(NameKind::Environment, name.environment)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  return std::nullopt;
}

bool names_match(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace tavrenok::vault
