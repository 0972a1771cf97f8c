#pragma once

// What a killed process leaves in a vault folder, and how the next change clears it away.

#include <chrono>

#include "models/records.hpp"
#include "vault/file_system.hpp"

namespace tavrenok::vault {

// A temporary file younger than this may be another machine's write that the synced folder has
// not finished bringing in, so it is left alone.
inline constexpr std::chrono::minutes kLeftOverAge{5};

// Under the exclusive hold, with `manifest` the acting user's up-to-date index: puts back every
// moved-aside manifest copy or per-user file whose user the index still lists (its removal was never
// committed), deletes the other moved-aside entries (environment folders always: their removal may
// be another admin's), and deletes temporary files older than kLeftOverAge, except that a staged file
// beside a configuration or the members record (staged_path) that holds neither what its change
// wrote or saw nor a file the folder holds is kept as an arrival (arrived_name). Best effort: what
// cannot be cleared stays, as invisible to every operation as before.
void clear_left_overs(const HeldVault& vault, const models::VaultManifest& manifest);

}  // namespace tavrenok::vault
