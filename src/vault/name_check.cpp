#include "vault/name_check.hpp"

#include <algorithm>

namespace tavrenok::vault {

bool passes_name_check(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

namespace {

const char* kind_word(NameKind kind) {
  return kind == NameKind::Project ? "Project" : kind == NameKind::Environment ? "Environment" : "User";
}

}  // namespace

std::optional<std::string> name_refusal(NameKind kind, std::string_view name) {
  const char* what = kind_word(kind);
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

bool has_misleading_characters(std::string_view name) {
  // Matched on the UTF-8 bytes: every text that reaches a name is valid UTF-8, where 0xC2 and 0xE2
  // only ever lead a character.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) {
      return true;
    }
    const auto next = [&](std::size_t offset) {
      return i + offset < name.size() ? static_cast<unsigned char>(name[i + offset]) : 0;
    };
    if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      return true;
    }
    if (byte == 0xE2 && next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) {
      return true;
    }
    if (byte == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> new_name_refusal(NameKind kind, std::string_view name) {
  if (auto refusal = name_refusal(kind, name)) {
    return refusal;
  }
  if (has_misleading_characters(name)) {
    return std::string(kind_word(kind)) + " name contains invalid characters";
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
