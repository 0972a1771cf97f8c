/*
 * Tests how a vault is created and how each user's encrypted copy of the manifest is loaded and
 * saved. initialize builds the .vault folder, a configs folder and one sealed manifest copy named
 * after the lower-cased admin name. Every refusal or failure case (an existing .vault, bad admin
 * names, a NUL in the path, injected file-system faults, no random bytes) also checks that the
 * folder tree is left as it was. The ManifestCopyTest fixture creates a vault first;
 * load_manifest, save_manifest and find_user_by_passphrase are then run against wrong passphrases,
 * odd names, copies that are not manifests, cut writes and users who share a passphrase. A
 * FaultyFileSystem handed to a Vault makes a chosen operation fail on paths that contain a given
 * fragment.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/base64.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/random_source.hpp"
#include "models/json_io.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing::kAdminPass;
using testing_support::TempFolder;
using Op = FaultyFileSystem::Op;
using namespace std::string_literals;

// The admin is given as "Alice" but the copy's file name and the stored user both use "alice", so
// the name is lower-cased before use.
TEST(InitializeTest, CreatesFoldersAndOneCopyForTheLowerCasedAdmin) {
  TempFolder dir;
  const Vault vault(dir / "new/vault");
  auto manifest = vault.initialize("Alice", kAdminPass);
  ASSERT_TRUE(manifest) << manifest.error().message();
  EXPECT_EQ(testing::list_tree(dir / "new/vault"),
            (std::vector<std::string>{".vault", ".vault/configs", ".vault/manifest_alice.enc"}));
  EXPECT_TRUE(vault.exists());

  EXPECT_EQ(manifest->version, "1.0.0");
  ASSERT_EQ(manifest->users.size(), 1u);
  const models::User& admin = manifest->users[0];
  EXPECT_EQ(admin.username, "alice");
  EXPECT_EQ(admin.role, models::Role::Admin);
  // The user record keeps only a fingerprint of the passphrase, and it must equal what
  // crypto::passphrase_fingerprint gives for the same passphrase.
  EXPECT_EQ(admin.passphrase_fingerprint, crypto::passphrase_fingerprint(kAdminPass).value());
  EXPECT_TRUE(admin.assigned_projects.empty());
  EXPECT_TRUE(admin.assigned_environments.empty());
  EXPECT_LE(admin.created_at, manifest->created_at);
  // These checks pin the random UUID layout: 36 characters, '4' at index 14, one of 8, 9, a or b
  // at index 19, and only lower-case hex digits and hyphens.
  ASSERT_EQ(admin.id.size(), 36u);
  EXPECT_EQ(admin.id[14], '4');
  EXPECT_NE(std::string("89ab").find(admin.id[19]), std::string::npos);
  EXPECT_EQ(admin.id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_TRUE(manifest->projects.empty());
  // 44 base64 characters hold 32 bytes: 32 bytes are 10 full 3-byte groups plus 2 bytes, so 11
  // groups of 4 characters with one '=' of padding.
  ASSERT_EQ(manifest->vault_key.size(), 44u);
  auto key = crypto::base64_decode(manifest->vault_key);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);

  // The copy opens under the passphrase to exactly this manifest.
  auto loaded = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Comparing the whole manifest shows that sealing and reopening the copy loses or changes
  // nothing.
  EXPECT_EQ(*loaded, *manifest);
}

// Both vaults get the same admin name and passphrase, so a differing key and user id can only come
// from fresh random bytes on each initialize.
TEST(InitializeTest, TwoVaultsNeverShareAKey) {
  TempFolder dir;
  auto first = Vault(dir / "a").initialize("x", "p");
  auto second = Vault(dir / "b").initialize("x", "p");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->vault_key, second->vault_key);
  EXPECT_NE(first->users[0].id, second->users[0].id);
}

// Two forms of an existing .vault: a plain file of that name, and a fully created vault. Both are
// refused with the .vault path and the tree is left unchanged.
TEST(InitializeTest, RefusesWhereDotVaultExistsInAnyForm) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "file");
  testing::write_file(dir / "file/.vault", "x");
  auto refused = Vault(dir / "file").initialize("alice", kAdminPass);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Vault already exists at: " + dir / "file/.vault");
  EXPECT_EQ(testing::list_tree(dir / "file"), std::vector<std::string>{".vault"});

  const Vault vault(dir / "v/");
  testing::create_vault(vault);
  const auto before = testing::list_tree(dir / "v");
  auto again = vault.initialize("bob", "other");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "Vault already exists at: " + dir / "v/.vault");
  EXPECT_EQ(testing::list_tree(dir / "v"), before);
}

// Names that could leave the .vault folder or cut a file name short are refused with the user-name
// texts of the name check, before anything is created.
TEST(InitializeTest, RefusesAdminNamesThatCannotBeFileNames) {
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"a/b", "Access denied: User name contains invalid characters"},
      {"a\\b", "Access denied: User name contains invalid characters"},
      {"..", "Access denied: User name contains invalid characters"},
      {"al\0ice"s, "Access denied: User name contains invalid characters"},
      {"", "Access denied: User name cannot be empty"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    auto refused = Vault(dir / "v").initialize(c.name, kAdminPass);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.message);
    // Listing the temp folder itself shows that not even the vault folder v was made.
    EXPECT_TRUE(testing::list_tree(dir.str()).empty());
  }
}

TEST(InitializeTest, NulInTheFolderPathFailsClearly) {
  TempFolder dir;
  // The s suffix keeps the NUL inside the path; exists() just reports false, and initialize
  // refuses with an IO error before it creates anything.
  const Vault vault(dir.str() + "/v\0w"s);
  EXPECT_FALSE(vault.exists());
  auto refused = vault.initialize("alice", kAdminPass);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "IO error: path contains a NUL character");
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

// Each case fails one step of creation: making the configs folder, writing the admin's copy, or
// taking the lock on .vault. Whichever step fails, the tree must be empty again.
TEST(InitializeTest, FailureLeavesNothingBehind) {
  struct Case {
    Op op;
    const char* fragment;
    const char* message;
  };
  const Case cases[] = {
      {Op::CreateDirectories, "configs", "IO error: Permission denied (os error 13)"},
      {Op::Write, "manifest_alice", "IO error: Permission denied (os error 13)"},
      {Op::Lock, ".vault", "IO error: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    FaultyFileSystem files;
    files.fail(c.op, c.fragment);
    // deep/v has two levels that do not exist yet, so the empty listing also shows that the
    // folders made on the way are removed.
    auto failed = Vault(dir / "deep/v", files).initialize("Alice", kAdminPass);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), c.message);
    EXPECT_TRUE(testing::list_tree(dir.str()).empty()) << c.fragment;
  }
}

// Three folders that cannot take a .vault: a path that is a file, a path under that file, and a
// folder whose creation is refused through the faulty file system. Each message names the folder
// and the system error.
TEST(InitializeTest, AFolderThatCannotTakeTheVaultIsNamed) {
  TempFolder dir;
  testing::write_file(dir / "file", "not a folder");
  // Root writes into any folder whatever its permissions: the file system refuses as it would refuse
  // an ordinary user.
  FaultyFileSystem files;
  // Only paths containing "locked/.vault" fail, so this fault touches the third case alone.
  files.fail(Op::CreateDirectories, "locked/.vault");
  const std::string refused = "IO error: cannot create the vault in the folder ";
  struct Case {
    std::string folder;
    std::string message;
  };
  const Case cases[] = {
      {dir / "file", refused + dir / "file" + ": Not a directory (os error 20)"},
      {dir / "file/deeper", refused + dir / "file/deeper" + ": Not a directory (os error 20)"},
      {dir / "locked", refused + dir / "locked" + ": Permission denied (os error 13)"},
  };
  for (const Case& c : cases) {
    auto created = Vault(c.folder, files).initialize("alice", kAdminPass);
    ASSERT_FALSE(created) << c.folder;
    EXPECT_EQ(created.error().message(), c.message);
  }
  // Only the planted file is left: no "locked" folder remains either.
  EXPECT_EQ(testing::list_tree(dir.str()), std::vector<std::string>{"file"});
}

// Gives 0 for every request, which the test expects initialize to treat as having no random bytes.
int failing_random(unsigned char*, int) { return 0; }

TEST(InitializeTest, NoVaultWithoutRandomBytes) {
  TempFolder dir;
  crypto::ScopedRandomSource broken(failing_random);
  auto failed = Vault(dir / "v").initialize("alice", kAdminPass);
  ASSERT_FALSE(failed);
  // The missing randomness surfaces as a CryptoFailed error from encryption, and again nothing is
  // left on disk.
  EXPECT_EQ(failed.error().kind(), VaultErrorKind::CryptoFailed);
  EXPECT_TRUE(failed.error().message().starts_with("Crypto error: Encryption failed: "))
      << failed.error().message();
  EXPECT_TRUE(testing::list_tree(dir.str()).empty());
}

// Members are set up in declaration order: the temp folder, then the vault inside it, then the
// manifest returned by create_vault. Moving a member up would use a folder or vault that is not
// made yet.
class ManifestCopyTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(ManifestCopyTest, LoadErrors) {
  struct Case {
    std::string name;
    std::string passphrase;
    std::string message;
  };
  // A wrong or empty passphrase gives the same text. load_manifest does not lower-case, so "Alice"
  // is not found, and a path-like name or a name with a NUL is reported as not found instead of
  // opening some other file.
  const Case cases[] = {
      {"alice", "wrong", "Invalid passphrase"},
      {"alice", "", "Invalid passphrase"},
      {"bob", kAdminPass, "User not found: bob"},
      {"Alice", kAdminPass, "User not found: Alice"},  // not lower-cased here
      {"../v/.vault/manifest_alice", kAdminPass, "User not found: ../v/.vault/manifest_alice"},
      {"alice\0x"s, kAdminPass, "User not found: alice\0x"s},
      {"", kAdminPass, "User not found: "},
  };
  for (const auto& c : cases) {
    auto loaded = vault_.load_manifest(c.name, c.passphrase);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().message(), c.message);
  }
}

// Three copies that cannot open: sealed JSON without version gives a serialization error, bytes
// that are not UTF-8 give an IO error, and a folder in place of the copy gives the is-a-directory
// error with its path.
TEST_F(ManifestCopyTest, CopiesThatAreNotManifestsOrNotText) {
  // manifest_path gives the copy's path for any name, even one with no user, so a stray sealed
  // file can be planted there.
  testing::write_file(vault_.manifest_path("bob"), *crypto::encrypt("{\"other\":1}", "pw"));
  auto missing = vault_.load_manifest("bob", "pw");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("Serialization error: missing field `version`"))
      << missing.error().message();

  testing::write_file(vault_.manifest_path("carol"), "\xff\xfe");
  auto binary = vault_.load_manifest("carol", "pw");
  ASSERT_FALSE(binary);
  EXPECT_EQ(binary.error().message(), "IO error: stream did not contain valid UTF-8");

  std::filesystem::create_directory(vault_.manifest_path("dave"));
  auto folder = vault_.load_manifest("dave", "pw");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(),
            "IO error: " + vault_.manifest_path("dave") + ": Is a directory (os error 21)");
}

// With vault_key removed and the copy sealed again, the manifest still loads and its vault_key is
// the empty string.
TEST_F(ManifestCopyTest, CopyWithoutVaultKeyOpensInThePerUserForm) {
  auto json = nlohmann::ordered_json::parse(models::write_pretty(manifest_));
  json.erase("vault_key");
  testing::write_file(vault_.manifest_path("alice"), *crypto::encrypt(json.dump(2), kAdminPass));
  auto loaded = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->vault_key, "");
}

// Two saves of the same manifest give different bytes yet both decrypt to the same pretty JSON, so
// each seal uses new random input, and no temporary entry stays behind.
TEST_F(ManifestCopyTest, EverySaveSealsAfresh) {
  ASSERT_TRUE(vault_.save_manifest(manifest_, {"alice", kAdminPass}));
  const std::string first = testing::read_file(vault_.manifest_path("alice"));
  ASSERT_TRUE(vault_.save_manifest(manifest_, {"alice", kAdminPass}));
  const std::string second = testing::read_file(vault_.manifest_path("alice"));
  EXPECT_NE(first, second);
  EXPECT_EQ(*crypto::decrypt(first, kAdminPass), models::write_pretty(manifest_));
  EXPECT_EQ(*crypto::decrypt(second, kAdminPass), models::write_pretty(manifest_));
  EXPECT_TRUE(testing::temporary_entries(dir_.str()).empty());
}

TEST_F(ManifestCopyTest, FailedSaveKeepsTheOldCopy) {
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const std::string before = testing::read_file(vault_.manifest_path("alice"));
  // Writes to the admin's copy stop after 10 bytes with a no-space error, so the save fails
  // partway through.
  files.cut_writes_after("manifest_alice", 10);
  OpenManifest changed = manifest_;
  changed.version = "2";
  auto saved = faulty.save_manifest(changed, {"alice", kAdminPass});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(),
            "IO error: " + vault_.manifest_path("alice") + ": No space left on device (os error 28)");
  // The previous copy is still the same byte for byte, and no temporary entry remains.
  EXPECT_EQ(testing::read_file(vault_.manifest_path("alice")), before);
  EXPECT_TRUE(testing::temporary_entries(dir_.str()).empty());
}

// bob is added as a copy of alice's record, so both users share one passphrase fingerprint.
TEST_F(ManifestCopyTest, ActingUserIsTheSignedInUserWhenThePassphraseIsTheirs) {
  OpenManifest shared = manifest_;
  models::User bob = shared.users[0];
  bob.username = "bob";
  bob.role = models::Role::Viewer;
  shared.users.push_back(bob);  // same passphrase as alice

  // With two users on one passphrase, the user returned is the one whose name was given, not the
  // first match in the list.
  auto as_bob = Vault::find_user_by_passphrase(shared, {"bob", kAdminPass});
  ASSERT_TRUE(as_bob);
  EXPECT_EQ((*as_bob)->username, "bob");
  auto as_alice = Vault::find_user_by_passphrase(shared, {"alice", kAdminPass});
  ASSERT_TRUE(as_alice);
  // The result points into the manifest's own users list, which is why it equals the address of
  // the first user.
  EXPECT_EQ(*as_alice, &shared.users[0]);

  // A wrong passphrase, an unknown name and a differently cased name all give the same text, so
  // the reply does not show which part was wrong.
  for (auto [name, pass] : {std::pair{"alice", "wrong"}, {"nobody", kAdminPass}, {"Alice", kAdminPass}}) {
    auto none = Vault::find_user_by_passphrase(shared, {name, pass});
    ASSERT_FALSE(none) << name;
    EXPECT_EQ(none.error().message(), "Invalid passphrase");
  }

  // Each user sharing a passphrase saves into their own copy.
  ASSERT_TRUE(vault_.save_manifest(shared, {"bob", kAdminPass}));
  EXPECT_TRUE(std::filesystem::exists(vault_.manifest_path("bob")));
  auto alice_copy = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(alice_copy);
  // alice's copy still lists one user, so saving as bob wrote only bob's copy.
  EXPECT_EQ(alice_copy->users.size(), 1u);  // alice's copy was not written
  // carol is not a user in the manifest, so the save is refused with the passphrase text.
  auto saved = vault_.save_manifest(shared, {"carol", kAdminPass});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "Invalid passphrase");
}

}  // namespace
}  // namespace tavrenok::vault
