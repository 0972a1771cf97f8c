/*
 * Tests adding and removing vault users with Vault::add_user and Vault::remove_user. Each call
 * acts as a named user with a passphrase and updates an OpenManifest that the test holds in
 * memory. Each fixture builds a fresh vault in a temporary folder. Refusals and failed writes are
 * then checked against a saved copy of the manifest and a listing of the folder. Write failures
 * come from a FaultyFileSystem handed to a second Vault over the same path; it fails one chosen
 * operation on paths containing a given fragment. The per-user fixture checks which configuration
 * copies a new user receives, by role.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing::kAdminPass;
using testing_support::TempFolder;
using Op = FaultyFileSystem::Op;
using models::Role;
using nlohmann::json;
namespace fs = std::filesystem;

class UserManagementTest : public ::testing::Test {
 protected:
  // Acts as alice with the admin passphrase, as every successful setup step here does; on success
  // manifest_ gains the new user in place.
  Result<models::User, VaultError> add(const std::string& name, Role role, const std::string& pass) {
    return vault_.add_user(name, role, pass, manifest_, {"alice", kAdminPass});
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  // Members are initialised in declaration order: dir_ must exist before vault_ names a folder
  // inside it, and create_vault needs vault_ built.
  OpenManifest manifest_ = testing::create_vault(vault_);
};

// counted shares vault_'s path but routes file calls through files, so written_paths() records the
// order of writes made by the addition.
TEST_F(UserManagementTest, AddUserStoresTheLowerCasedNameAndWritesTwoCopies) {
  FaultyFileSystem files;
  const Vault counted(vault_.path(), files);
  auto added = counted.add_user("Sarah", Role::Editor, "sarah pass", manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(added->username, "sarah");
  EXPECT_EQ(added->role, Role::Editor);
  EXPECT_EQ(added->passphrase_fingerprint, crypto::passphrase_fingerprint("sarah pass").value());
  // Only the id's length is checked here, plus that it differs from alice's id.
  EXPECT_EQ(added->id.size(), 36u);
  EXPECT_NE(added->id, manifest_.users[0].id);
  ASSERT_EQ(manifest_.users.size(), 2u);
  EXPECT_EQ(manifest_.users.back(), *added);
  // The members record and the acting admin's copy, which list her, come first: no stop in between
  // leaves a user who can unlock but whom no admin lists.
  EXPECT_EQ(files.written_paths(),
            (std::vector<std::string>{vault_.vault_dir() + "/members.enc", vault_.manifest_path("alice"),
                                      vault_.manifest_path("sarah")}));

  // Unlocking with sarah's own passphrase shows that the third write holds the same manifest,
  // vault key included.
  auto copy = vault_.load_manifest("sarah", "sarah pass");
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, manifest_);
  EXPECT_EQ(copy->vault_key, manifest_.vault_key);
}

// Every case runs against the same manifest and folder. Each must leave both equal to the
// snapshots taken before the loop, so a refused call may write nothing.
TEST_F(UserManagementTest, AddUserRefusals) {
  ASSERT_TRUE(add("bob", Role::Viewer, "bob pass"));
  struct Case {
    std::string acting;
    std::string pass;
    std::string name;
    std::string message;
  };
  // The cases fix the order of checks. The passphrase is checked first, then the admin role: bob
  // is refused even for invalid names. Then come duplicates, matched without regard to case ("BOB"
  // clashes with bob) but reported as given. The NUL name is built with an explicit length of 5 so
  // the byte is kept.
  const Case cases[] = {
      {"alice", "wrong", "carol", "Invalid passphrase"},
      {"bob", "bob pass", "carol", "Access denied: Only Admin can manage users"},
      {"bob", "bob pass", "Alice", "Access denied: Only Admin can manage users"},
      {"bob", "bob pass", "a/b", "Access denied: Only Admin can manage users"},
      {"alice", kAdminPass, "Alice", "User already exists: Alice"},
      {"alice", kAdminPass, "BOB", "User already exists: BOB"},
      {"alice", kAdminPass, "a/b", "Access denied: User name contains invalid characters"},
      {"alice", kAdminPass, "..", "Access denied: User name contains invalid characters"},
      {"alice", kAdminPass, std::string("bob\0x", 5), "Access denied: User name contains invalid characters"},
      {"alice", kAdminPass, "", "Access denied: User name cannot be empty"},
  };
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  for (const auto& c : cases) {
    auto added = vault_.add_user(c.name, Role::Viewer, "x", manifest_, {c.acting, c.pass});
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error().message(), c.message);
    EXPECT_EQ(manifest_, before);
    EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  }
}

// The alice write is the second of the three writes shown above. The listing must still match and
// alice's copy must keep its bytes, so the members record written before it has to be undone.
TEST_F(UserManagementTest, FailedAdditionLeavesNoUserAndNoFiles) {
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const OpenManifest before = manifest_;
  const auto tree = testing::list_tree(dir_.str());
  const std::string alice_copy = testing::read_file(vault_.manifest_path("alice"));
  // Only writes to paths containing this fragment fail; all other calls go through.
  files.fail(Op::Write, "manifest_alice");
  auto added = faulty.add_user("bob", Role::Viewer, "bob pass", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  EXPECT_EQ(testing::read_file(vault_.manifest_path("alice")), alice_copy);
}

// "BOB" matches bob without regard to case. The removal deletes bob's copy, rewrites alice's
// stored copy to list one user, and leaves no temporary entries.
TEST_F(UserManagementTest, RemoveUser) {
  ASSERT_TRUE(add("bob", Role::Viewer, "bob pass"));
  ASSERT_TRUE(vault_.remove_user("BOB", manifest_, {"alice", kAdminPass}));
  ASSERT_EQ(manifest_.users.size(), 1u);
  EXPECT_FALSE(fs::exists(vault_.manifest_path("bob")));
  auto copy = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->users.size(), 1u);
  EXPECT_TRUE(testing::temporary_entries(dir_.str()).empty());
}

// Unlike addition, an unknown name is reported as not found before any check on its characters:
// "../x", "" and "a/b" all give User not found. " bob" is not trimmed. Removing alice, the only
// admin, is refused.
TEST_F(UserManagementTest, RemoveUserRefusals) {
  ASSERT_TRUE(add("bob", Role::Viewer, "bob pass"));
  struct Case {
    std::string acting;
    std::string pass;
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"alice", "wrong", "bob", "Invalid passphrase"},
      {"bob", "bob pass", "nobody", "Access denied: Only Admin can manage users"},
      {"alice", kAdminPass, "nobody", "User not found: nobody"},
      {"alice", kAdminPass, " bob", "User not found:  bob"},
      {"alice", kAdminPass, "alice", "Access denied: Cannot remove the last admin"},
      {"alice", kAdminPass, "../x", "User not found: ../x"},
      {"alice", kAdminPass, "", "User not found: "},
      {"alice", kAdminPass, "a/b", "User not found: a/b"},
  };
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  for (const auto& c : cases) {
    auto removed = vault_.remove_user(c.name, manifest_, {c.acting, c.pass});
    ASSERT_FALSE(removed) << c.name;
    EXPECT_EQ(removed.error().message(), c.message);
    EXPECT_EQ(manifest_, before);
    EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  }
}

// The odd name is pushed into the in-memory manifest only. It is found, but refused before any
// path is built from it, and nothing is written.
TEST_F(UserManagementTest, AStoredNameThatCannotBeAFileNameIsNeverRemovedByPath) {
  models::User odd = manifest_.users[0];
  odd.username = "../alice";
  odd.role = Role::Viewer;
  manifest_.users.push_back(odd);
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  auto removed = vault_.remove_user("../alice", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().message(), "Access denied: User name contains invalid characters");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
}

// After alice is removed, root's copy keeps its bytes, so this removal rewrites no other user's
// copy. It deletes only alice's copy.
TEST_F(UserManagementTest, AnAdminRemovingThemselfWritesNoCopy) {
  ASSERT_TRUE(add("Root", Role::Admin, "root pass"));
  const std::string root_copy = testing::read_file(vault_.manifest_path("root"));
  ASSERT_TRUE(vault_.remove_user("alice", manifest_, {"alice", kAdminPass}));
  ASSERT_EQ(manifest_.users.size(), 1u);
  EXPECT_EQ(manifest_.users[0].username, "root");
  EXPECT_FALSE(fs::exists(vault_.manifest_path("alice")));
  EXPECT_EQ(testing::read_file(vault_.manifest_path("root")), root_copy);
  // With her copy gone, her session can change nothing more; it no longer lists her either.
  auto after = vault_.remove_user("root", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), "Invalid passphrase");
  EXPECT_EQ(testing::read_file(vault_.manifest_path("root")), root_copy);
}

// vic shares alice's passphrase, yet the acting name decides which user and role apply, so vic is
// refused as a viewer in both calls.
TEST_F(UserManagementTest, UsersSharingAPassphraseActAsThemselves) {
  ASSERT_TRUE(add("vic", Role::Viewer, kAdminPass));
  auto refused = vault_.add_user("x", Role::Viewer, "x", manifest_, {"vic", kAdminPass});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Access denied: Only Admin can manage users");
  auto removal = vault_.remove_user("alice", manifest_, {"vic", kAdminPass});
  ASSERT_FALSE(removal);
  EXPECT_EQ(removal.error().message(), "Access denied: Only Admin can manage users");
}

// Only bob's files under environments that the manifest lists are deleted. A config_bob.enc under
// the unlisted stray/env folder stays, and so does the environment's shared config.enc.
TEST_F(UserManagementTest, RemovalDeletesPerUserFilesOfListedEnvironmentsOnly) {
  ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"a", 1}}, manifest_, {"alice", kAdminPass}));
  ASSERT_TRUE(add("bob", Role::Viewer, "bob pass"));
  const std::string listed = vault_.user_config_path({"App", "prod"}, "bob");
  const std::string unlisted = vault_.configs_dir() + "/stray/env/config_bob.enc";
  fs::create_directories(fs::path(unlisted).parent_path());
  testing::write_file(listed, "x");
  testing::write_file(unlisted, "x");
  ASSERT_TRUE(vault_.remove_user("bob", manifest_, {"alice", kAdminPass}));
  EXPECT_FALSE(fs::exists(listed));
  EXPECT_TRUE(fs::exists(unlisted));
  EXPECT_TRUE(fs::exists(vault_.config_dir({"App", "prod"}) + "/config.enc"));
}

// When alice's copy cannot be written, the removal must restore everything it had already taken
// away. That includes bob's per-user file, compared here by content.
TEST_F(UserManagementTest, FailedRemovalPutsTheFilesBack) {
  ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"a", 1}}, manifest_, {"alice", kAdminPass}));
  ASSERT_TRUE(add("bob", Role::Viewer, "bob pass"));
  testing::write_file(vault_.user_config_path({"App", "prod"}, "bob"), "bob's file");
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const OpenManifest before = manifest_;
  const auto tree = testing::list_tree(dir_.str());
  files.fail(Op::Write, "manifest_alice");
  auto removed = faulty.remove_user("bob", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  EXPECT_EQ(testing::read_file(vault_.user_config_path({"App", "prod"}, "bob")), "bob's file");

  files.clear();
  // After clear() drops the first failure, the rename of bob's copy fails with the given error
  // number, which appears in the message as os error 16.
  files.fail(Op::Rename, "manifest_bob", EBUSY);
  auto busy = faulty.remove_user("bob", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().message(), "IO error: Device or resource busy (os error 16)");
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
}

// SetUp stores "development" and "DEV" as separate environments next to uat, production and empty.
// Then it deletes alice's own file in "empty". An ASSERT failure inside SetUp ends only SetUp.
class PerUserFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* env : {"development", "DEV", "uat", "production", "empty"}) {
      ASSERT_TRUE(vault_.store_config({"App", env}, json{{"env", env}}, manifest_, {"alice", kAdminPass}));
    }
    // The admin has no file of their own in "empty".
    fs::remove(vault_.user_config_path({"App", "empty"}, "alice"));
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_per_user_vault(vault_);
};

// A developer gets copies for development, DEV and uat only. No file is written for production, or
// for empty, where the admin has none.
TEST_F(PerUserFormTest, DeveloperGetsCopiesOfTheirEnvironmentsOnly) {
  auto added = vault_.add_user("Dev", Role::Developer, "dev pass", manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(added) << added.error().message();
  for (const char* env : {"development", "DEV", "uat"}) {
    auto read = vault_.get_config({"App", env}, manifest_, {"dev", "dev pass"});
    ASSERT_TRUE(read) << env << ": " << read.error().message();
    EXPECT_EQ(read->data, (json{{"env", env}}));
  }
  EXPECT_FALSE(fs::exists(vault_.user_config_path({"App", "production"}, "dev")));
  EXPECT_FALSE(fs::exists(vault_.user_config_path({"App", "empty"}, "dev")));
}

// A viewer gets a copy for each environment where the admin has a file, so "empty" reads as not
// found. Removing vic then deletes exactly vic's copies and keeps alice's.
TEST_F(PerUserFormTest, ViewerGetsACopyOfEveryFileTheAdminHas) {
  ASSERT_TRUE(vault_.add_user("vic", Role::Viewer, "vic pass", manifest_, {"alice", kAdminPass}));
  for (const char* env : {"development", "DEV", "uat", "production"}) {
    EXPECT_TRUE(vault_.get_config({"App", env}, manifest_, {"vic", "vic pass"})) << env;
  }
  auto none = vault_.get_config({"App", "empty"}, manifest_, {"vic", "vic pass"});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "Config not found: App/empty");

  ASSERT_TRUE(vault_.remove_user("vic", manifest_, {"alice", kAdminPass}));
  for (const char* env : {"development", "DEV", "uat", "production"}) {
    EXPECT_FALSE(fs::exists(vault_.user_config_path({"App", env}, "vic"))) << env;
    EXPECT_TRUE(fs::exists(vault_.user_config_path({"App", env}, "alice"))) << env;
  }
}

// alice's uat file is encrypted under another passphrase, so it cannot be opened to copy. The
// addition fails with Invalid passphrase and changes neither the manifest nor the folder.
TEST_F(PerUserFormTest, AdminFileThatDoesNotOpenFailsTheAdditionAndChangesNothing) {
  testing::write_file(vault_.user_config_path({"App", "uat"}, "alice"),
                      *crypto::encrypt("{}", "someone else"));
  const OpenManifest before = manifest_;
  const auto tree = testing::list_tree(dir_.str());
  auto added = vault_.add_user("vic", Role::Viewer, "vic pass", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "Invalid passphrase");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
}

// The write of vic's production copy fails. Copies already written for other environments must be
// gone afterward, and the manifest keeps its one user.
TEST_F(PerUserFormTest, FailedWriteOfACopyRemovesTheCopiesAlreadyWritten) {
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const auto tree = testing::list_tree(dir_.str());
  files.fail(Op::Write, "production/config_vic");
  auto added = faulty.add_user("vic", Role::Viewer, "vic pass", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  EXPECT_EQ(manifest_.users.size(), 1u);
}

}  // namespace
}  // namespace tavrenok::vault
