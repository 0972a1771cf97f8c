#pragma once

// The command layer's shared state: the session lock around the optional open session.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "models/records.hpp"
#include "vault/vault.hpp"

namespace tavrenok::commands {

// The open session, from a successful unlock or creation until the next one or a lock.
// Owns its members outright; the passphrase and the manifest's vault key are wiped when
// the session ends.
struct SessionState {
  vault::Vault vault;
  vault::OpenManifest manifest;  // changed in place by later commands; opened again by a change
                                 // when another process has replaced the user's copy
  std::string username;          // as stored (lower-cased)
  std::string passphrase;        // exactly as typed
  models::User user;             // copied at unlock; its role is what the command checks test

  // The passphrase is copied straight into place, so no stray copy of it is left behind.
  SessionState(vault::Vault vault_handle, vault::OpenManifest opened, std::string stored_name,
               std::string_view typed_passphrase, models::User record);
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  SessionState(SessionState&&) = delete;
  SessionState& operator=(SessionState&&) = delete;
  ~SessionState();

  // The session's user as the vault operations take them.
  vault::Actor actor() const noexcept { return {username, passphrase}; }
};

// Wipes the secrets a manifest holds (its vault key) before it is dropped.
void wipe_secrets(models::VaultManifest& manifest) noexcept;

struct AppState {
 public:
  // Exclusive access to the optional session while it lives.
  class SessionAccess {
   public:
    std::optional<SessionState>& operator*() noexcept { return session_; }
    std::optional<SessionState>* operator->() noexcept { return &session_; }

   private:
    friend struct AppState;
    SessionAccess(std::mutex& mutex, std::optional<SessionState>& session)
        : lock_(mutex), session_(session) {}

    std::unique_lock<std::mutex> lock_;
    std::optional<SessionState>& session_;
  };

  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Takes the session lock; it is released when the returned access ends.
  SessionAccess lock_session() { return SessionAccess(mutex_, session_); }

 private:
  std::mutex mutex_;
  std::optional<SessionState> session_;
};

}  // namespace tavrenok::commands
