#pragma once

// The crypto layer's interface: key derivation, the passphrase and vault-key envelopes, the
// passphrase fingerprint, Base64, random bytes and secret wiping. Stateless; no files.

#include "crypto/base64.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/key.hpp"
#include "crypto/key_derivation.hpp"
#include "crypto/random_source.hpp"
#include "crypto/secure_memory.hpp"
