/*
 * Tests names before they become path or file-name parts. passes_name_check is the byte-level test
 * that every other check starts from. name_refusal adds the rules for each kind and builds the
 * refusal text. new_name_refusal adds a scan of Unicode categories, through ICU, for names given
 * to something new. refuse_names turns the project and environment checks into an AccessRefused
 * error.
 */
#include "vault/name_check.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "base/unicode_text.hpp"

namespace tavrenok::vault {

bool passes_name_check(std::string_view name) {
  // Any two adjacent dots refuse the name, not only a whole ".." component: "v1..2" fails as well.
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
  // User names are only checked for emptiness, so "." passes for a user and is refused only for
  // projects and environments.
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
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // Every text that reaches a name is valid UTF-8; a byte that is not is no visible character.
    if (c < 0) {
      return true;
    }
    const auto type = static_cast<UCharCategory>(u_charType(c));
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> new_name_refusal(NameKind kind, std::string_view name) {
  if (auto refusal = name_refusal(kind, name)) {
    return refusal;
  }
  // The text is the same as the one for a failed passes_name_check, so a caller cannot tell which
  // test refused the name.
  if (has_misleading_characters(name)) {
    return std::string(kind_word(kind)) + " name contains invalid characters";
  }
  return std::nullopt;
}

std::optional<VaultError> refuse_names(ConfigName name) {
  // The project is checked first, so when both names are bad only the project's refusal is
  // returned.
  if (auto refusal = name_refusal(NameKind::Project, name.project)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  if (auto refusal = name_refusal(NameKind::Environment, name.environment)) {
    return VaultError::access_refused(std::move(*refusal));
  }
  return std::nullopt;
}

}  // namespace tavrenok::vault
