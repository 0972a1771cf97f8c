#pragma once

// Making the record of a new user.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "models/records.hpp"
#include "models/role.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// A new user record: a random UUID, the name as given (already lower-cased), the clock and the
// passphrase's fingerprint.
Result<models::User, VaultError> make_user(std::string username, models::Role role,
                                           std::string_view passphrase);

}  // namespace tavrenok::vault
