/*
 * Exercises renaming projects and deleting environments through the vault, checking the in-memory
 * manifest, the project folders on disk and what a fresh load shows. The fixture stores
 * Payments/prod, Payments/dev and App/prod as the admin alice and adds eve as an editor, so each
 * test starts from three configurations in two projects. Refusal and failure tests snapshot the
 * manifest and the disk tree first and compare both afterwards, so a refused or failed change must
 * leave nothing behind. Folders are named by the lower-cased project name, which is why
 * project_dir is given lower-case spellings.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing::FaultyFileSystem;
using testing::kAdminPass;
using testing_support::TempFolder;
using Op = FaultyFileSystem::Op;
using nlohmann::json;
namespace fs = std::filesystem;

class ProjectChangesTest : public ::testing::Test {
 protected:
  // A fatal ASSERT here stops the test before its body runs, so no test works on a half-built
  // vault.
  void SetUp() override {
    for (auto [project, env] : {std::pair{"Payments", "prod"}, {"Payments", "dev"}, {"App", "prod"}}) {
      auto stored = vault_.store_config({project, env}, json{{"key", env}}, manifest_, {"alice", kAdminPass});
      ASSERT_TRUE(stored) << stored.error().message();
    }
    // eve's Editor role lets the refusal tables show that a valid passphrase without the admin
    // role is still turned away.
    auto added = vault_.add_user("eve", models::Role::Editor, "eve pass", manifest_, {"alice", kAdminPass});
    ASSERT_TRUE(added);
  }
  // Both helpers act as alice, so they test the change itself; the refusal tables pass their
  // actors explicitly.
  Status<VaultError> rename(const std::string& from, const std::string& to) {
    return vault_.rename_project(from, to, manifest_, {"alice", kAdminPass});
  }
  Status<VaultError> remove(const std::string& project, const std::string& env) {
    return vault_.delete_environment({project, env}, manifest_, {"alice", kAdminPass});
  }
  // Takes the folder name on disk, not the project name, e.g. "payments" for Payments.
  std::string project_dir(const std::string& folder) const { return vault_.configs_dir() + "/" + folder; }

  // Members initialise in declaration order, so dir_ must come before vault_, and vault_ before
  // manifest_, which creates the vault inside the temporary folder.
  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(ProjectChangesTest, RenameTrimsAndMovesTheFolder) {
  // The source is found without regard to case ("payments" finds Payments), and the new name is
  // trimmed, giving "Billing" and the folder "billing".
  ASSERT_TRUE(rename("payments", "  Billing  "));
  EXPECT_EQ(manifest_.projects[0].name, "Billing");
  // Both environments move with the project.
  EXPECT_EQ(manifest_.projects[0].environments.size(), 2u);
  EXPECT_FALSE(fs::exists(project_dir("payments")));
  EXPECT_TRUE(fs::exists(project_dir("billing") + "/prod/config.enc"));
  auto read = vault_.get_config({"Billing", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->project, "Billing");  // sealed again under the new name, for every member's list
  // Loading from disk shows that the renamed manifest was written, not only changed in memory.
  auto reloaded = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->projects[0].name, "Billing");
}

TEST_F(ProjectChangesTest, RenameInLetterCaseOnlyTouchesNoFolder) {
  // App and APP share the folder name "app", so only the manifest and the sealed entry change.
  ASSERT_TRUE(rename("App", "APP"));
  EXPECT_EQ(manifest_.projects[1].name, "APP");
  EXPECT_TRUE(fs::exists(project_dir("app") + "/prod/config.enc"));
  // The entry is sealed again under the new spelling, which every member's list then shows.
  auto read = vault_.get_config({"APP", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->project, "APP");
}

TEST_F(ProjectChangesTest, RenameOfAListedProjectWhoseFolderIsMissingIsRefused) {
  // App stays listed while its folder is gone, the state this test needs.
  fs::remove_all(project_dir("app"));
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  // A name that would move the folder and a case-only one that would not are refused alike.
  for (const char* to : {"Web", "APP"}) {
    auto renamed = rename("App", to);
    ASSERT_FALSE(renamed) << to;
    EXPECT_EQ(renamed.error().message(), "IO error: the folder of project 'App' is missing");
    EXPECT_EQ(manifest_, before);
    EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  }
}

TEST_F(ProjectChangesTest, RenameWhoseFolderAlreadyMovedIsCompleted) {
  // What a rename stopped between moving the folder and writing its copy leaves behind.
  fs::rename(project_dir("app"), project_dir("web"));
  // The folder is already under the target name, and the rename still succeeds and updates the
  // manifest.
  ASSERT_TRUE(rename("App", "Web"));
  EXPECT_EQ(manifest_.projects[1].name, "Web");
  EXPECT_TRUE(vault_.get_config({"Web", "prod"}, manifest_, {"alice", kAdminPass}));
}

TEST_F(ProjectChangesTest, RenameRefusals) {
  // An unlisted folder that clashes with "Leftover", for the last case.
  fs::create_directories(project_dir("leftover"));
  struct Case {
    std::string user;
    std::string pass;
    std::string from;
    std::string to;
    std::string message;
  };
  // The source name is not trimmed, so " App" is not found, while " \t " as a target trims to
  // empty; "PAYMENTS" clashes with Payments because names compare without case.
  const Case cases[] = {
      {"alice", "wrong", "App", "Web", "Invalid passphrase"},
      {"eve", "eve pass", "App", "Web", "Access denied: Only Admin can rename projects"},
      {"alice", kAdminPass, "App", " \t ", "Invalid JSON: Project name cannot be empty"},
      {"alice", kAdminPass, "App", "", "Invalid JSON: Project name cannot be empty"},
      {"alice", kAdminPass, "App", "a..b", "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "App", "a/b", "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "App", "a\\b", "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "App", std::string("w\0b", 3),
       "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "App", " . ", "Access denied: Project name cannot be empty or \".\""},
      {"alice", kAdminPass, "../App", "Web", "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "Old", "Web", "Config not found: Old/"},
      {"alice", kAdminPass, " App", "Web", "Config not found:  App/"},
      {"alice", kAdminPass, "App", "PAYMENTS",
       "User already exists: A project named 'PAYMENTS' already exists"},
      {"alice", kAdminPass, "App", "Leftover",
       "Access denied: Target project directory already exists on disk"},
  };
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  // Every case runs against the same manifest_, so a case that changed it would also break the
  // comparisons of the cases after it.
  for (const auto& c : cases) {
    auto renamed = vault_.rename_project(c.from, c.to, manifest_, {c.user, c.pass});
    ASSERT_FALSE(renamed) << c.to;
    EXPECT_EQ(renamed.error().message(), c.message);
    EXPECT_EQ(manifest_, before);
    EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  }
}

TEST_F(ProjectChangesTest, RenameIntoAnotherListedProjectsFolderIsRefusedEvenWhenItIsNotOnDisk) {
  // Été's folder is "été": lower-casing covers non-ASCII letters.
  ASSERT_TRUE(vault_.store_config({"Été", "prod"}, json{{"theirs", 1}}, manifest_, {"alice", kAdminPass}));
  fs::remove_all(project_dir("été"));
  const OpenManifest before = manifest_;
  // The target's folder name is checked against every listed project, not only against what exists
  // on disk.
  auto renamed = rename("App", "été");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message(), "Access denied: Target project directory already exists on disk");
  EXPECT_EQ(manifest_, before);
  EXPECT_TRUE(fs::exists(project_dir("app") + "/prod/config.enc"));
}

TEST_F(ProjectChangesTest, FailedRenameIsPutBack) {
  FaultyFileSystem files;
  // A second Vault on the same path sends its file operations through files, so chosen steps can
  // be made to fail.
  const Vault faulty(vault_.path(), files);
  const OpenManifest before = manifest_;
  const auto tree = testing::list_tree(dir_.str());
  // The unchanged tree shows that whatever the rename did on disk before this write failed is
  // undone.
  files.fail(Op::Write, "manifest_alice");
  auto renamed = faulty.rename_project("App", "Web", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);

  files.clear();
  // Matches the project folder's path, so the move itself fails.
  files.fail(Op::Rename, "/app");
  auto moved = faulty.rename_project("App", "Web", manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
}

TEST_F(ProjectChangesTest, DeleteEnvironmentRemovesItsFolder) {
  // Project and environment are both found without regard to case.
  ASSERT_TRUE(remove("PAYMENTS", "PROD"));
  ASSERT_EQ(manifest_.projects[0].environments.size(), 1u);
  EXPECT_EQ(manifest_.projects[0].environments[0].name, "dev");
  EXPECT_FALSE(fs::exists(project_dir("payments/prod")));
  EXPECT_TRUE(fs::exists(project_dir("payments/dev/config.enc")));
  // A completed delete leaves no temporary entries.
  EXPECT_TRUE(testing::temporary_entries(dir_.str()).empty());
  auto reloaded = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(*reloaded, manifest_);
}

TEST_F(ProjectChangesTest, DeletingTheLastEnvironmentRemovesTheProject) {
  // App had only prod, so the project entry and its folder go too.
  ASSERT_TRUE(remove("App", "prod"));
  ASSERT_EQ(manifest_.projects.size(), 1u);
  EXPECT_EQ(manifest_.projects[0].name, "Payments");
  EXPECT_FALSE(fs::exists(project_dir("app")));

  // A project folder that still holds something stays, and that is no error.
  testing::write_file(project_dir("payments") + "/stray.txt", "x");
  ASSERT_TRUE(remove("Payments", "prod"));
  ASSERT_TRUE(remove("Payments", "dev"));
  EXPECT_TRUE(manifest_.projects.empty());
  EXPECT_EQ(testing::list_tree(project_dir("payments")), std::vector<std::string>{"stray.txt"});
}

TEST_F(ProjectChangesTest, DeletingAnEnvironmentWithoutFolderDropsItsEntry) {
  fs::remove_all(project_dir("payments/dev"));
  // The environment's folder is already gone, yet the delete succeeds and drops the manifest
  // entry.
  ASSERT_TRUE(remove("Payments", "dev"));
  EXPECT_EQ(manifest_.projects[0].environments.size(), 1u);
}

TEST_F(ProjectChangesTest, DeleteRefusals) {
  struct Case {
    std::string user;
    std::string pass;
    std::string project;
    std::string env;
    std::string message;
  };
  // The trailing space in "prod " is not trimmed, so it names an unknown environment; ".." and ""
  // are rejected as names.
  const Case cases[] = {
      {"eve", "wrong", "App", "prod", "Invalid passphrase"},
      {"eve", "eve pass", "App", "prod", "Access denied: Only Admin can delete environments"},
      {"alice", kAdminPass, "a/b", "x/y", "Access denied: Project name contains invalid characters"},
      {"alice", kAdminPass, "App", "..", "Access denied: Environment name contains invalid characters"},
      {"alice", kAdminPass, "App", "", "Access denied: Environment name cannot be empty or \".\""},
      {"alice", kAdminPass, "Nope", "prod", "Config not found: Nope/"},
      {"alice", kAdminPass, "App", "staging", "Config not found: App/staging"},
      {"alice", kAdminPass, "App", "prod ", "Config not found: App/prod "},
  };
  const auto tree = testing::list_tree(dir_.str());
  const OpenManifest before = manifest_;
  for (const auto& c : cases) {
    auto deleted = vault_.delete_environment({c.project, c.env}, manifest_, {c.user, c.pass});
    ASSERT_FALSE(deleted) << c.env;
    EXPECT_EQ(deleted.error().message(), c.message);
    EXPECT_EQ(manifest_, before);
    EXPECT_EQ(testing::list_tree(dir_.str()), tree);
  }
}

TEST_F(ProjectChangesTest, FailedDeleteIsPutBack) {
  FaultyFileSystem files;
  const Vault faulty(vault_.path(), files);
  const OpenManifest before = manifest_;
  const auto tree = testing::list_tree(dir_.str());
  files.fail(Op::Write, "manifest_alice");
  auto deleted = faulty.delete_environment({"App", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().message(), "IO error: Permission denied (os error 13)");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);

  files.clear();
  // With EBUSY, the errno of the failed move appears in the message as os error 16.
  files.fail(Op::Rename, "/app/prod", EBUSY);
  auto busy = faulty.delete_environment({"App", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().message(), "IO error: Device or resource busy (os error 16)");
  EXPECT_EQ(manifest_, before);
  EXPECT_EQ(testing::list_tree(dir_.str()), tree);
}

}  // namespace
}  // namespace tavrenok::vault
