/*
 * Tests storing, replacing, reading and writing configurations in a vault created in a temporary
 * folder, with alice as admin. In the shared-key form each configuration lives in
 * configs/<project>/<environment>/config.enc, with the names lower-cased, sealed under the
 * manifest's vault key. Each change also updates the project index in the session and saves
 * alice's copy. The tests check role rules, name checks, clashes between names that differ only in
 * case, and that a change refused or failing part way, through a FaultyFileSystem, leaves the
 * session, the files and the folder tree as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/json_io.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing::kAdminPass;
using testing_support::TempFolder;
using Op = FaultyFileSystem::Op;
using nlohmann::json;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Members are built in declaration order, so manifest_ is the session of a vault that already
// exists under dir_.
class ConfigFilesTest : public ::testing::Test {
 protected:
  // Adds a user with the role and passphrase straight into the manifest (and saves alice's copy).
  void add(const std::string& name, models::Role role, const std::string& passphrase) {
    // A fatal assertion in a void helper returns only from the helper, so the calling test carries
    // on after a failed add.
    auto added = vault_.add_user(name, role, passphrase, manifest_, {"alice", kAdminPass});
    ASSERT_TRUE(added) << added.error().message();
  }
  // Every store made through this helper acts as alice on manifest_, changing that session in
  // place.
  Result<StoredConfig, VaultError> store(const std::string& project, const std::string& environment,
                                         json document) {
    return vault_.store_config({project, environment}, std::move(document), manifest_, {"alice", kAdminPass});
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(ConfigFilesTest, StoreWritesTheSharedFileAndIndexesIt) {
  // Kept so the test can show that the store rewrote alice's copy.
  const std::string copy_before = testing::read_file(vault_.manifest_path("alice"));
  auto stored =
      store("Payments", "Production", json{{"db", {{"host", "h"}, {"port", 5432}}}, {"debug", false}});
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(stored->entry.project, "Payments");
  // Three leaves: db.host, db.port and debug. The nested object counts only through its leaves.
  EXPECT_EQ(stored->entry.flattened.size(), 3u);

  // Both folder names are the lower-case forms of "Payments" and "Production".
  const std::string file = dir_ / "v/.vault/configs/payments/production/config.enc";
  ASSERT_TRUE(fs::exists(file));
  // In the shared-key form the file opens with the vault key alone; no passphrase is needed.
  auto key = crypto::Key::from_base64(manifest_.vault_key);
  auto opened = crypto::decrypt_with_key(testing::read_file(file), *key);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, models::write_compact(stored->entry));
  // The texts handed back for the reply are the ones written.
  EXPECT_EQ(*opened, models::write_compact(stored->entry, stored->documents));

  ASSERT_EQ(manifest_.projects.size(), 1u);
  const auto& project = manifest_.projects[0];
  EXPECT_EQ(project.name, "Payments");
  ASSERT_EQ(project.environments.size(), 1u);
  EXPECT_EQ(project.environments[0].name, "Production");
  EXPECT_EQ(project.environments[0].property_count, 3u);
  // The chain requires these stamps to come in this order within a single store.
  EXPECT_LE(stored->entry.updated_at, project.environments[0].stored_at);
  EXPECT_LE(project.environments[0].stored_at, project.environments[0].updated_at);
  EXPECT_LE(project.environments[0].updated_at, project.created_at);

  EXPECT_NE(testing::read_file(vault_.manifest_path("alice")), copy_before);
  auto reloaded = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(reloaded);
  // The session in memory and the copy saved on disk must match exactly.
  EXPECT_EQ(*reloaded, manifest_);
  EXPECT_TRUE(testing::temporary_entries(dir_.str()).empty());
}

// A store under other letter case keeps the index's first spelling and stamps. The entry itself
// records the name as given last, "PAYMENTS".
TEST_F(ConfigFilesTest, StoreUnderOtherLetterCaseUpdatesTheSameEntry) {
  ASSERT_TRUE(store("Payments", "Production", json{{"a", 1}}));
  const auto first = manifest_.projects[0];
  ASSERT_TRUE(store("PAYMENTS", "production", json{{"a", 1}, {"b", 2}}));
  ASSERT_EQ(manifest_.projects.size(), 1u);
  const auto& project = manifest_.projects[0];
  EXPECT_EQ(project.name, "Payments");
  ASSERT_EQ(project.environments.size(), 1u);
  EXPECT_EQ(project.environments[0].name, "Production");
  EXPECT_EQ(project.environments[0].property_count, 2u);
  EXPECT_EQ(project.environments[0].stored_at, first.environments[0].stored_at);
  EXPECT_EQ(project.created_at, first.created_at);

  auto read = vault_.get_config({"payments", "PRODUCTION"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->project, "PAYMENTS");
  EXPECT_EQ(read->data, (json{{"a", 1}, {"b", 2}}));

  // A new environment joins the existing project, and a new project is appended after it.
  ASSERT_TRUE(store("Payments", "Staging", json::object()));
  ASSERT_TRUE(store("Billing", "Dev", json::object()));
  EXPECT_EQ(manifest_.projects[0].environments.size(), 2u);
  EXPECT_EQ(manifest_.projects[1].name, "Billing");
}

TEST_F(ConfigFilesTest, DocumentsThatAreNotObjectsStoreWithNoProperties) {
  // Each document overwrites the same P/E entry. A document that is not an object has no
  // properties to count, but it reads back unchanged.
  for (const json& document : {json::array({1, 2}), json(42), json(nullptr), json("text")}) {
    auto stored = store("P", "E", document);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->entry.flattened.empty());
    EXPECT_EQ(manifest_.projects[0].environments[0].property_count, 0u);
    auto read = vault_.get_config({"P", "E"}, manifest_, {"alice", kAdminPass});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data, document);
  }
}

TEST_F(ConfigFilesTest, RolesDecideWhoStoresReplacesAndReads) {
  for (const char* env : {"production", "staging", "UAT", "Dev", "development"}) {
    ASSERT_TRUE(store("App", env, json{{"k", env}}));
  }
  // Added after the stores, so that each one's copy lists them.
  add("Eve", models::Role::Editor, "eve pass");
  // Added with capital letters, yet the cases sign in as "eve", "vic" and "dev", while the check
  // at the end expects "Vic" to be rejected.
  add("Vic", models::Role::Viewer, "vic pass");
  add("Dev", models::Role::Developer, "dev pass");
  // For each call the expected message is given, with "" meaning it succeeds. An editor may
  // replace but not store; a viewer and a developer may do neither.
  struct Case {
    const char* user;
    const char* pass;
    const char* store;    // expected error of a store, or "" when allowed
    const char* replace;  // the same for a replace
  };
  const Case cases[] = {
      {"alice", kAdminPass, "", ""},
      {"eve", "eve pass", "Access denied: Only Admin can store configs", ""},
      {"vic", "vic pass", "Access denied: Only Admin can store configs",
       "Access denied: Viewer role cannot update configs"},
      {"dev", "dev pass", "Access denied: Only Admin can store configs",
       "Access denied: Developer role cannot update configs"},
      {"alice", "eve pass", "Invalid passphrase", "Invalid passphrase"},
      {"nobody", kAdminPass, "Invalid passphrase", "Invalid passphrase"},
  };
  for (const auto& c : cases) {
    // Each user acts on the manifest of their own session; one who cannot unlock, on the admin's.
    auto opened = vault_.load_manifest(c.user, c.pass);
    // A user who cannot unlock falls back to a copy of the admin's session, so the change itself
    // has to reject their credentials.
    OpenManifest session = opened ? std::move(*opened) : manifest_;
    const OpenManifest before = session;
    auto stored = vault_.store_config({"App", "production"}, json{{"s", 1}}, session, {c.user, c.pass});
    EXPECT_EQ(stored ? "" : stored.error().message(), c.store) << c.user;
    auto replaced = vault_.replace_config({"App", "production"}, json{{"r", 1}}, session, {c.user, c.pass});
    EXPECT_EQ(replaced ? "" : replaced.error().message(), c.replace) << c.user;
    // A refused change must leave the session untouched. When either call succeeded, the session
    // changed, so there is nothing to compare.
    if (!stored && !replaced) {
      EXPECT_EQ(session, before) << c.user;
    }
  }

  // A developer is kept out of production and staging but reads UAT, Dev and development.
  auto denied = vault_.get_config({"App", "production"}, manifest_, {"dev", "dev pass"});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().message(), "Access denied: Developer role cannot access production environment");
  auto staging = vault_.get_config({"App", "staging"}, manifest_, {"dev", "dev pass"});
  ASSERT_FALSE(staging);
  EXPECT_EQ(staging.error().message(), "Access denied: Developer role cannot access staging environment");
  for (const char* env : {"UAT", "Dev", "development"}) {
    EXPECT_TRUE(vault_.get_config({"App", env}, manifest_, {"dev", "dev pass"})) << env;
  }
  // In the shared-key form the passphrase plays no part in a read.
  EXPECT_TRUE(vault_.get_config({"App", "staging"}, manifest_, {"vic", "anything"}));
  // The user is found by exact name here, so a capital letter is an unknown user.
  auto wrong_case = vault_.get_config({"App", "staging"}, manifest_, {"Vic", "vic pass"});
  ASSERT_FALSE(wrong_case);
  EXPECT_EQ(wrong_case.error().message(), "User not found: Vic");
}

// Sharing alice's passphrase does not make vic an admin: the named user's role decides. No index
// entry and no folder are created.
TEST_F(ConfigFilesTest, ViewerSharingTheAdminPassphraseActsAsThemself) {
  add("Vic", models::Role::Viewer, kAdminPass);
  auto stored = vault_.store_config({"App", "prod"}, json::object(), manifest_, {"vic", kAdminPass});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "Access denied: Only Admin can store configs");
  EXPECT_TRUE(manifest_.projects.empty());
  EXPECT_FALSE(fs::exists(vault_.configs_dir() + "/app"));
}

// Replacing an environment the index does not list writes the file and saves the copy, but leaves
// the project list as it was.
TEST_F(ConfigFilesTest, ReplaceOfAnUnlistedEnvironmentWritesTheFileOnly) {
  ASSERT_TRUE(store("App", "prod", json{{"a", 1}}));
  const auto index = manifest_.projects;
  const std::string copy = testing::read_file(vault_.manifest_path("alice"));
  auto replaced = vault_.replace_config({"App", "qa"}, json{{"x", 1}}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(replaced) << replaced.error().message();
  EXPECT_EQ(manifest_.projects, index);
  EXPECT_NE(testing::read_file(vault_.manifest_path("alice")), copy);
  auto read = vault_.get_config({"App", "qa"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data, (json{{"x", 1}}));
  auto missing = vault_.get_config({"App", "nowhere"}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(missing);
  // The message uses the names exactly as requested.
  EXPECT_EQ(missing.error().message(), "Config not found: App/nowhere");

  // A replace under other case of a listed environment updates its count to 2 and keeps the
  // spelling "prod".
  auto updated =
      vault_.replace_config({"APP", "PROD"}, json{{"a", 1}, {"b", 2}}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(updated);
  EXPECT_EQ(manifest_.projects[0].environments[0].property_count, 2u);
  EXPECT_EQ(manifest_.projects[0].environments[0].name, "prod");
}

// In the per-user form each user gets a config_<user>.enc sealed with their own passphrase, and
// only the acting user's file is written.
TEST_F(ConfigFilesTest, PerUserFormWritesOnlyTheActingUsersFile) {
  // The vault is created through a temporary object, then used through a second Vault on the same
  // path.
  OpenManifest per_user = testing::create_per_user_vault(Vault(dir_ / "pu"));
  const Vault vault(dir_ / "pu");
  ASSERT_TRUE(vault.add_user("bob", models::Role::Viewer, "bob pass", per_user, {"alice", kAdminPass}));
  auto stored = vault.store_config({"Payments", "Prod"}, json{{"a", 1}}, per_user, {"alice", kAdminPass});
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(testing::list_tree(vault.config_dir({"Payments", "Prod"})),
            std::vector<std::string>{"config_alice.enc"});
  auto opened =
      crypto::decrypt(testing::read_file(vault.user_config_path({"Payments", "Prod"}, "alice")), kAdminPass);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, models::write_compact(stored->entry));
  // The texts handed back for the reply are the ones written.
  EXPECT_EQ(*opened, models::write_compact(stored->entry, stored->documents));

  auto own = vault.get_config({"Payments", "Prod"}, per_user, {"alice", kAdminPass});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->data, (json{{"a", 1}}));
  auto other = vault.get_config({"Payments", "Prod"}, per_user, {"bob", "bob pass"});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "Config not found: Payments/Prod");
  // The session's passphrase opened the user's copy: a file of theirs that it does not open is damaged.
  auto wrong = vault.get_config({"Payments", "Prod"}, per_user, {"alice", "not it"});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(),
            "Config Payments / Prod cannot be opened: the file is damaged or belongs elsewhere");
}

// A vault key that cannot be used fails a store as "Invalid passphrase" and removes the folder
// made for it. A read of a file that is already there reports it as not found.
TEST_F(ConfigFilesTest, UnusableVaultKey) {
  ASSERT_TRUE(store("App", "prod", json{{"a", 1}}));
  for (const char* bad : {"not base64!", "AAAA"}) {  // does not decode; decodes to 3 bytes
    OpenManifest broken = manifest_;
    broken.vault_key = bad;
    auto stored = vault_.store_config({"App", "new"}, json::object(), broken, {"alice", kAdminPass});
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message(), "Invalid passphrase");
    EXPECT_FALSE(fs::exists(vault_.config_dir({"App", "new"})));  // the folder made for it is gone again
    auto read = vault_.get_config({"App", "prod"}, broken, {"alice", kAdminPass});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "Config not found: App/prod");
  }
}

TEST_F(ConfigFilesTest, FilesThatDoNotOpenOrParse) {
  ASSERT_TRUE(store("App", "prod", json{{"a", 1}}));
  const std::string file = vault_.config_dir({"App", "prod"}) + "/config.enc";
  auto key = crypto::Key::from_base64(manifest_.vault_key);
  struct Case {
    std::string content;
    const char* what;
  };
  // Whatever is wrong with the file, nothing about the passphrase is: every case reads the same.
  const std::string damaged = "Config App / prod cannot be opened: the file is damaged or belongs elsewhere";
  // Not sealed at all, sealed under a freshly generated key, valid JSON that is not an entry, and
  // raw bytes labelled "no text".
  const Case cases[] = {
      {"garbage", "not sealed"},
      {*crypto::encrypt_with_key("{}", *crypto::Key::generate()), "under another key"},
      {*crypto::encrypt_with_key("{\"project\":1}", *key), "no entry"},
      {"\xc3\x28", "no text"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the file in place before the read.
    testing::write_file(file, c.content);
    auto read = vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass});
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error().message(), damaged) << c.what;
  }
}

TEST_F(ConfigFilesTest, NamesThatMayNotBecomeFolders) {
  struct Case {
    std::string project;
    std::string environment;
    std::string message;
  };
  // Slashes, backslashes, any "..", and NUL bytes are rejected, as are "" and "." on their own.
  // When both names are bad, the project's message wins.
  const Case cases[] = {
      {"a/b", "prod", "Access denied: Project name contains invalid characters"},
      {"a\\b", "prod", "Access denied: Project name contains invalid characters"},
      {"..", "prod", "Access denied: Project name contains invalid characters"},
      {"../x", "prod", "Access denied: Project name contains invalid characters"},
      {"pay\0x"s, "prod", "Access denied: Project name contains invalid characters"},
      {"", "prod", "Access denied: Project name cannot be empty or \".\""},
      {".", "prod", "Access denied: Project name cannot be empty or \".\""},
      {"a/b", "c/d", "Access denied: Project name contains invalid characters"},  // project first
      {"App", "a..b", "Access denied: Environment name contains invalid characters"},
      {"App", "pr\0od"s, "Access denied: Environment name contains invalid characters"},
      {"App", "", "Access denied: Environment name cannot be empty or \".\""},
      {"App", ".", "Access denied: Environment name cannot be empty or \".\""},
  };
  // Refused names must leave no folder anywhere in the tree.
  const auto before = testing::list_tree(dir_.str());
  for (const auto& c : cases) {
    auto stored = store(c.project, c.environment, json::object());
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message(), c.message);
    auto replaced =
        vault_.replace_config({c.project, c.environment}, json::object(), manifest_, {"alice", kAdminPass});
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().message(), c.message);
    auto read = vault_.get_config({c.project, c.environment}, manifest_, {"alice", kAdminPass});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), c.message);
    // write_config takes the location, the text, the key and the actor in one request, and checks
    // the names the same way.
    auto written =
        vault_.write_config({{c.project, c.environment}, "{}", manifest_.vault_key, {"alice", kAdminPass}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), c.message);
  }
  EXPECT_TRUE(manifest_.projects.empty());
  EXPECT_EQ(testing::list_tree(dir_.str()), before);
}

TEST_F(ConfigFilesTest, NamesThatLowerCaseAlikeNeverShareAFile) {
  // "É" and "é" lower-case to the same folder, so the second name is refused with the message
  // naming the project stored first; environments behave the same.
  ASSERT_TRUE(store("É", "prod", json{{"first", 1}}));
  auto project = store("é", "prod", json{{"second", 2}});
  ASSERT_FALSE(project);
  EXPECT_EQ(project.error().message(), "Access denied: Project name shares a folder with project 'É'");
  auto replaced = vault_.replace_config({"é", "prod"}, json::object(), manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message(), "Access denied: Project name shares a folder with project 'É'");

  ASSERT_TRUE(store("App", "ÉTÉ", json{{"first", 1}}));
  auto environment = store("App", "été", json{{"second", 2}});
  ASSERT_FALSE(environment);
  EXPECT_EQ(environment.error().message(),
            "Access denied: Environment name shares a folder with environment 'ÉTÉ'");

  auto first = vault_.get_config({"É", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data, (json{{"first", 1}}));
  // A name the index lists under ASCII case folding is the same entry, not a neighbour.
  EXPECT_TRUE(store("app", "ÉTÉ", json{{"third", 3}}));
}

// Every write to alice's copy fails for lack of space. Each of the three changes must then undo
// its configuration write, leaving the session, the file and the tree unchanged.
TEST_F(ConfigFilesTest, FailedManifestSaveChangesNothing) {
  ASSERT_TRUE(store("App", "prod", json{{"old", 1}}));
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const OpenManifest before = manifest_;
  const std::string file_before = testing::read_file(vault_.config_dir({"App", "prod"}) + "/config.enc");
  const auto tree_before = testing::list_tree(dir_.str());
  files.fail(Op::Write, "manifest_alice", ENOSPC);

  auto stored = faulty.store_config({"App", "prod"}, json{{"new", 1}}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(stored);
  // The message joins the system's text for the error with its number.
  EXPECT_EQ(stored.error().message(), "IO error: No space left on device (os error 28)");
  auto added = faulty.store_config({"Other", "qa"}, json{{"new", 1}}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(added);
  auto replaced = faulty.replace_config({"App", "prod"}, json{{"new", 1}}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(replaced);

  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::read_file(vault_.config_dir({"App", "prod"}) + "/config.enc"), file_before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree_before);
}

// Only the new config.enc fits. Putting the old file back has to work with the disk already full.
TEST_F(ConfigFilesTest, ARollBackOnADiskThatFilledUpMeanwhilePutsTheOldFileBack) {
  ASSERT_TRUE(store("App", "prod", json{{"old", 1}}));
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const std::string file_before = testing::read_file(vault_.config_dir({"App", "prod"}) + "/config.enc");
  const auto tree_before = testing::list_tree(dir_.str());
  files.fill_disk_after("config.enc");  // the configuration fits; nothing after it does

  auto replaced = faulty.replace_config({"App", "prod"}, json{{"new", 1}}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message(), "IO error: No space left on device (os error 28)");
  EXPECT_EQ(testing::read_file(vault_.config_dir({"App", "prod"}) + "/config.enc"), file_before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree_before);
  auto read = vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data, (json{{"old", 1}}));
}

// A plain file sitting where the project folder goes makes creating the folder fail with ENOTDIR,
// and the session is left unchanged.
TEST_F(ConfigFilesTest, FolderThatCannotBeCreated) {
  fs::create_directories(vault_.configs_dir());
  testing::write_file(vault_.configs_dir() + "/app", "a file where the project folder goes");
  const OpenManifest before = manifest_;
  auto stored = store("App", "prod", json::object());
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(),
            "IO error: " + vault_.configs_dir() + "/app: Not a directory (os error 20)");
  EXPECT_EQ(manifest_, before);

  FaultyFileSystem files;
  // No error number is given here, and the message below expects it to read as permission denied.
  files.fail(Op::CreateDirectories, "/billing");
  auto refused = Vault(vault_.path(), files)
                     .store_config({"Billing", "prod"}, json::object(), manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
}

// A missing configs folder is created again by the store instead of making it fail.
TEST_F(ConfigFilesTest, ConfigsFolderIsMadeAgainWhenMissing) {
  fs::remove_all(vault_.configs_dir());
  ASSERT_TRUE(store("App", "prod", json{{"a", 1}}));
  EXPECT_TRUE(vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass}));
}

}  // namespace
}  // namespace tavrenok::vault
