// The session commands and the session's life, through the dispatcher in-process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "crypto/envelopes.hpp"
#include "integration/dispatch_support.hpp"
#include "models/json_io.hpp"

namespace tavrenok {
namespace {

using testing_support::Step;

// Every expected user record carries this creation time, so the replies match only while the
// fixture's ScopedClock holds the clock fixed.
const std::string kT = "2031-03-01T09:30:12.345678Z";

// The name and role are spliced into the JSON unescaped, so callers pass plain lowercase names and
// role words.
std::string user(const std::string& name, const std::string& role) {
  return R"({"id":"<ID>","username":")" + name + R"(","role":")" + role + R"(","created_at":")" + kT +
         R"(","passphrase_fingerprint":"<FP>","assigned_projects":[],"assigned_environments":[]})";
}

// Expected ok-reply of init_vault, unlock_vault and get_session: the session's user plus its
// project list, which is an empty array for a freshly created vault.
std::string unlocked(const std::string& name, const std::string& role, const std::string& projects = "[]") {
  return R"({"ok":{"user":)" + user(name, role) + R"(,"projects":)" + projects + "}}";
}

// Each test gets its own temporary folder, a held clock and one AppState that every step runs
// against, so a session opened in one step is still open in the next.
class SessionCommands : public testing::Test {
 protected:
  testing_support::TempFolder dir;
  // Members are built in declaration order, so the clock is held before the state exists and
  // released only after the state is gone.
  models::ScopedClock clock{testing_support::fixed_time};
  commands::AppState state;
  std::string root = dir.str();  // "{V}" in the steps; the vault itself is {V}/v

  // Steps run in order against the one shared state; each gives a command, its JSON arguments and
  // the exact reply expected.
  void run(const std::vector<Step>& steps) { testing_support::run_steps(state, root, steps); }
};

TEST_F(SessionCommands, RightAfterStartOnlyCheckAndLockSucceed) {
  // Commands that need a session answer with this "Access denied" prefix, while get_session's own
  // error below carries no prefix.
  const std::string locked = R"({"err":"Access denied: Vault is locked"})";
  run({
      {"check_vault", R"({"vaultPath":"{V}/v"})", R"({"ok":false})"},
      {"lock_vault", "{}", R"({"ok":null})"},
      {"get_session", "{}", R"({"err":"Vault is locked"})"},
      {"get_config", R"({"project":"p","environment":"e"})", locked},
      {"store_config", R"({"project":"p","environment":"e","jsonContent":"{"})", locked},
      {"update_property", R"({"project":"p","environment":"e","propertyKey":"k","newValue":"v"})", locked},
      {"delete_property", R"({"project":"p","environment":"e","propertyKey":"k"})", locked},
      {"update_config_raw", R"({"project":"p","environment":"e","jsonContent":"not json"})", locked},
      {"rename_project", R"({"oldName":"a","newName":"b"})", locked},
      {"delete_environment", R"({"project":"p","environment":"e"})", locked},
      {"search_configs", R"({"query":""})", locked},
      {"add_user", R"({"username":"bob","role":"nonsense","newPassphrase":"x"})", locked},
      {"remove_user", R"({"username":"bob"})", locked},
      {"list_users", "{}", locked},
  });
}

// A folder counts as a vault when it holds an entry named .vault, and an empty regular file is
// enough; a path that does not exist gives false rather than an error.
TEST_F(SessionCommands, CheckVault) {
  std::filesystem::create_directories(dir.path() / "plain");
  std::filesystem::create_directories(dir.path() / "file");
  // Writing an empty string still creates the file, which is all check_vault looks for.
  std::ofstream(dir.path() / "file" / ".vault") << "";
  run({
      {"check_vault", R"({"vaultPath":"{V}/plain"})", R"({"ok":false})"},
      {"check_vault", R"({"vaultPath":"{V}/file"})", R"({"ok":true})"},
      {"check_vault", R"({"vaultPath":"{V}/missing/deeper"})", R"({"ok":false})"},
      {"init_vault", R"({"vaultPath":"{V}/v","username":"Alice","passphrase":"pw"})",
       unlocked("alice", "admin")},
      {"check_vault", R"({"vaultPath":"{V}/v"})", R"({"ok":true})"},
      {"check_vault", R"({"vaultPath":"{V}/v/"})", R"({"ok":true})"},
  });
}

// When a regular file sits where a folder is expected, each command names its own action and the
// path, followed by the operating system's error text.
TEST_F(SessionCommands, AFolderThatCannotBeLookedIntoOrWrittenIsNamed) {
  // A regular file named "plain", so both "plain" and "plain/deeper" fail on a non-directory.
  std::ofstream(dir.path() / "plain") << "not a folder";
  const std::string not_folder = ": Not a directory (os error 20)\"}";
  run({
      {"check_vault", R"({"vaultPath":"{V}/plain"})",
       R"({"err":"IO error: cannot read the folder {V}/plain)" + not_folder},
      {"check_vault", R"({"vaultPath":"{V}/plain/deeper"})",
       R"({"err":"IO error: cannot read the folder {V}/plain/deeper)" + not_folder},
      {"init_vault", R"({"vaultPath":"{V}/plain","username":"alice","passphrase":"pw"})",
       R"({"err":"IO error: cannot create the vault in the folder {V}/plain)" + not_folder},
      {"init_vault", R"({"vaultPath":"{V}/plain/deeper","username":"alice","passphrase":"pw"})",
       R"({"err":"IO error: cannot create the vault in the folder {V}/plain/deeper)" + not_folder},
      {"unlock_vault", R"({"vaultPath":"{V}/plain","username":"alice","passphrase":"pw"})",
       R"({"err":"IO error: cannot read the folder {V}/plain)" + not_folder},
      {"unlock_vault", R"({"vaultPath":"{V}/plain/deeper","username":"alice","passphrase":"pw"})",
       R"({"err":"IO error: cannot read the folder {V}/plain/deeper)" + not_folder},
      {"get_session", "{}", R"({"err":"Vault is locked"})"},
  });
}

// Root passes every permission check, so there the folder reads as an empty one and takes the vault.
TEST_F(SessionCommands, AFolderWithoutPermissionsIsNamedToAnOrdinaryUser) {
  // Without any permissions, an ordinary user cannot list or write the folder, so each command
  // reports a permission error naming the folder.
  const auto locked = dir.path() / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // The destructor gives the owner back full rights when the test body ends, even after a failed
  // expectation, so the folder can be removed when the fixture's members are destroyed.
  struct Restore {
    std::filesystem::path folder;
    ~Restore() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
  } restore{locked};
  // A process with effective user id 0 passes the permission checks, so it takes the other branch
  // of each expected reply.
  const bool as_root = ::geteuid() == 0;
  const std::string denied = ": Permission denied (os error 13)\"}";
  run({
      {"check_vault", R"({"vaultPath":"{V}/locked"})",
       as_root ? R"({"ok":false})" : R"({"err":"IO error: cannot read the folder {V}/locked)" + denied},
      {"unlock_vault", R"({"vaultPath":"{V}/locked","username":"alice","passphrase":"pw"})",
       as_root ? R"({"err":"Vault not found at: {V}/locked"})"
               : R"({"err":"IO error: cannot read the folder {V}/locked)" + denied},
      {"init_vault", R"({"vaultPath":"{V}/locked","username":"alice","passphrase":"pw"})",
       as_root ? unlocked("alice", "admin")
               : R"({"err":"IO error: cannot create the vault in the folder {V}/locked)" + denied},
  });
}

// The user name is stored lowercased ("ALICE" becomes alice), while the passphrase keeps its
// surrounding blanks.
TEST_F(SessionCommands, InitVaultOpensASessionAndRefusesAnExistingVault) {
  run({
      {"init_vault", R"({"vaultPath":"{V}/v","username":"ALICE","passphrase":" pw "})",
       unlocked("alice", "admin")},
      {"get_session", "{}", unlocked("alice", "admin")},
      {"init_vault", R"({"vaultPath":"{V}/v","username":"bob","passphrase":"pw2"})",
       R"({"err":"Vault already exists at: {V}/v/.vault"})"},
      // The failed creation left the session as it was.
      {"get_session", "{}", unlocked("alice", "admin")},
      // The passphrase is kept exactly as typed, blanks included.
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":"pw"})",
       R"({"err":"Invalid passphrase"})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":" pw "})",
       unlocked("alice", "admin")},
  });
  // The manifest file is named after the lowercased user.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "v" / ".vault" / "manifest_alice.enc"));
}

// The name is refused before anything is written: no .vault entry appears in the target folder.
TEST_F(SessionCommands, InitVaultRefusesAUserNameThatCannotBeAFileName) {
  const auto reply = testing_support::call(
      state, "init_vault", {{"vaultPath", root + "/v"}, {"username", "../x"}, {"passphrase", "pw"}});
  EXPECT_TRUE(reply.starts_with(R"({"err":"Access denied: )")) << reply;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "v" / ".vault"));
}

// Unlock checks the path first, then the user, then the passphrase, so each step below fails at
// exactly one stage; the final step succeeds because the user name is lowercased, unlike the
// passphrase.
TEST_F(SessionCommands, UnlockVaultErrorsInTheirOrder) {
  run({
      {"init_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":"pw"})",
       unlocked("alice", "admin")},
      {"unlock_vault", R"({"vaultPath":"{V}/v /none ","username":"alice","passphrase":"pw"})",
       R"({"err":"Vault not found at: {V}/v /none "})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"BOB","passphrase":"pw"})",
       R"({"err":"User not found: bob"})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"","passphrase":"pw"})",
       R"({"err":"User not found: "})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"a/b","passphrase":"pw"})",
       R"({"err":"User not found: a/b"})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":"PW"})",
       R"({"err":"Invalid passphrase"})"},
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"ALICE","passphrase":"pw"})",
       unlocked("alice", "admin")},
  });
}

// A manifest that decrypts with its passphrase is not enough: the user must also be listed inside
// it. Here the error keeps the name as typed ("GHOST"), and the session stays with alice.
TEST_F(SessionCommands, UnlockRefusesACopyWhoseManifestDoesNotListTheUser) {
  run({{"init_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":"pw"})",
        unlocked("alice", "admin")}});
  // A copy filed under "ghost" that opens with its passphrase but lists only alice.
  auto copy = crypto::decrypt(
      [&] {
        // The manifest alice's init wrote, read whole as the sealed text.
        std::ifstream in(dir.path() / "v" / ".vault" / "manifest_alice.enc");
        return std::string(std::istreambuf_iterator<char>(in), {});
      }(),
      "pw");
  ASSERT_TRUE(copy.ok());
  // Sealed again under another passphrase, so only the file name and passphrase differ from
  // alice's copy.
  auto sealed = crypto::encrypt(copy.value(), "ghost-pw");
  ASSERT_TRUE(sealed.ok());
  std::ofstream(dir.path() / "v" / ".vault" / "manifest_ghost.enc") << sealed.value();
  run({
      {"unlock_vault", R"({"vaultPath":"{V}/v","username":"GHOST","passphrase":"ghost-pw"})",
       R"({"err":"User not found: GHOST"})"},
      {"get_session", "{}", unlocked("alice", "admin")},
  });
}

// Two vaults exist side by side; a failed unlock of either keeps alice's session, a successful one
// swaps it for carol's, and locking twice answers ok both times.
TEST_F(SessionCommands, FailedUnlocksLeaveTheSessionAndASuccessfulOneReplacesIt) {
  run({
      {"init_vault", R"({"vaultPath":"{V}/other","username":"carol","passphrase":"pc"})",
       unlocked("carol", "admin")},
      {"init_vault", R"({"vaultPath":"{V}/v","username":"alice","passphrase":"pw"})",
       unlocked("alice", "admin")},
      {"unlock_vault", R"({"vaultPath":"{V}/other","username":"carol","passphrase":"wrong"})",
       R"({"err":"Invalid passphrase"})"},
      {"unlock_vault", R"({"vaultPath":"{V}/nowhere","username":"carol","passphrase":"pc"})",
       R"({"err":"Vault not found at: {V}/nowhere"})"},
      {"get_session", "{}", unlocked("alice", "admin")},
      {"unlock_vault", R"({"vaultPath":"{V}/other","username":"Carol","passphrase":"pc"})",
       unlocked("carol", "admin")},
      {"get_session", "{}", unlocked("carol", "admin")},
      {"lock_vault", "{}", R"({"ok":null})"},
      {"lock_vault", "{}", R"({"ok":null})"},
      {"get_session", "{}", R"({"err":"Vault is locked"})"},
      {"get_config", R"({"project":"p","environment":"e"})", R"({"err":"Access denied: Vault is locked"})"},
  });
}

// Any non-empty key does; the test checks only that wipe_secrets leaves it empty.
TEST(SessionSecrets, WipingAManifestClearsItsVaultKey) {
  models::VaultManifest manifest;
  manifest.vault_key = std::string(44, 'K');
  commands::wipe_secrets(manifest);
  EXPECT_TRUE(manifest.vault_key.empty());
}

}  // namespace
}  // namespace tavrenok
