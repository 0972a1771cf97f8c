/*
 * Converts between a manifest and the sealed text of a copy. seal_manifest writes the manifest as
 * pretty JSON and encrypts it under a passphrase, and open_manifest_copy decrypts and parses it
 * back. open_user_copy reads a user's copy file before opening it. save_manifest checks the actor
 * against the manifest, then hands the sealed text to `changes`. The plain JSON buffers hold the
 * vault key and are wiped on every way out.
 */
#include "vault/manifest_sealing.hpp"

#include "crypto/envelopes.hpp"
#include "models/json_io.hpp"
#include "vault/text_reading.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

Result<models::VaultManifest, VaultError> open_manifest_copy(std::string_view sealed,
                                                             std::string_view passphrase) {
  auto opened = crypto::decrypt(sealed, passphrase);
  if (!opened) {
    // Every decrypt failure is reported as InvalidPassphrase, whether the passphrase is wrong or
    // the text is damaged.
    return Err{VaultError::invalid_passphrase()};
  }
  base::WipeOnExit wipe_text(*opened);
  auto manifest = models::read_vault_manifest(*opened);
  if (!manifest) {
    return Err{VaultError::serialization_failed(manifest.error().located())};
  }
  return std::move(*manifest);
}

Result<OpenManifest, VaultError> open_user_copy(const HeldVault& vault, std::string_view username,
                                                std::string_view passphrase) {
  const std::string copy = manifest_file(username);
  // A missing copy is told apart as UserNotFound; a copy that exists but cannot be read fails in
  // read_text instead.
  if (!vault.exists(copy)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  auto sealed = read_text(vault, copy);
  if (!sealed) {
    return pass_up(sealed);
  }
  auto opened = open_manifest_copy(*sealed, passphrase);
  if (!opened) {
    return pass_up(opened);
  }
  return OpenManifest(std::move(*opened), std::move(*sealed));
}

Result<std::string, VaultError> seal_manifest(const models::VaultManifest& manifest,
                                              std::string_view passphrase) {
  std::string json = models::write_pretty(manifest);  // holds the vault key
  base::WipeOnExit wipe_json(json);
  auto sealed = crypto::encrypt(json, passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return std::move(*sealed);
}

Status<VaultError> save_manifest(FileChanges& changes, const models::VaultManifest& manifest, Actor actor) {
  // The passphrase must match the fingerprint stored in the manifest being saved, so a copy is
  // never sealed under a passphrase its own content rejects.
  auto acting = Vault::find_user_by_passphrase(manifest, actor);
  if (!acting) {
    return pass_up(acting);
  }
  auto sealed = seal_manifest(manifest, actor.passphrase);
  if (!sealed) {
    return pass_up(sealed);
  }
  // The file is named from the stored username, which find_user_by_passphrase matched exactly
  // against actor.username.
  return changes.write_file(manifest_file((*acting)->username), *sealed);
}

}  // namespace tavrenok::vault
