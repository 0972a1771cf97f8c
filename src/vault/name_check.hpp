#pragma once

// The test that guards every name that becomes part of a path or file name.

#include <optional>
#include <string>
#include <string_view>

#include "vault/config_name.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// True when the name holds no "/", no backslash, no "..", and no NUL (which would cut the path
// short at the file interface).
bool passes_name_check(std::string_view name);

enum class NameKind { Project, Environment, User };

// The AccessRefused text for a name that may not become a path component, or nothing when it may.
// Project and environment names must also add a folder level of their own (not empty, not ".");
// user names must not be empty.
std::optional<std::string> name_refusal(NameKind kind, std::string_view name);

// True when the name holds a control character (general category Cc: U+0000 to U+001F, U+007F to
// U+009F) or a format character (Cf: zero-width spaces and joiners, direction marks, bidirectional
// embeddings, overrides and isolates, the byte-order mark, the soft hyphen, ...): such a name would
// show, or end up in a file name, as something other than what it is.
bool has_misleading_characters(std::string_view name);

// name_refusal, and for a name given to something new (a user, project or environment being
// created or a project's new name) also the same "... contains invalid characters" text when it has
// misleading characters. Names already stored are looked up with name_refusal alone, so that they
// still open, list and can be removed.
std::optional<std::string> new_name_refusal(NameKind kind, std::string_view name);

// The AccessRefused error for a project or environment name that may not become a folder, if any.
std::optional<VaultError> refuse_names(ConfigName name);

}  // namespace tavrenok::vault
