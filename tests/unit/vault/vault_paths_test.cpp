/*
 * Checks how a Vault turns its root into folder and file paths, and how it answers whether a vault
 * is there. The path tests need no disk; the existence tests build real folders, files and links
 * in a temporary folder. holds_vault differs from exists by returning an error when a folder
 * cannot be looked into, and a FaultyFileSystem injects that error where the disk alone would not
 * give it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing_support::TempFolder;
using namespace std::string_literals;

TEST(VaultPathsTest, OneSlashBetweenComponents) {
  // With and without a trailing slash, the root yields the same paths, with one slash between
  // components.
  for (const char* root : {"/data/v", "/data/v/"}) {
    const Vault vault(root);
    EXPECT_EQ(vault.configs_dir(), "/data/v/.vault/configs");
    EXPECT_EQ(vault.manifest_path("alice"), "/data/v/.vault/manifest_alice.enc");
  }
  // An empty root gives a relative ".vault" with no leading slash.
  EXPECT_EQ(Vault("").vault_dir(), ".vault");
  EXPECT_EQ(Vault("rel").vault_dir(), "rel/.vault");
}

TEST(VaultPathsTest, FolderNamesAreLowerCasedFileNamesAreNot) {
  const Vault vault("/v");
  EXPECT_EQ(vault.config_dir({"Payments", "Production"}), "/v/.vault/configs/payments/production");
  // Lower-casing reaches non-ASCII letters; the expected Greek folder ends in σ, not the final
  // form ς.
  EXPECT_EQ(vault.config_dir({"ÄRGER", "ΟΔΟΣ"}), "/v/.vault/configs/ärger/οδος");
  // Names differing only in case land in one folder.
  EXPECT_EQ(vault.config_dir({"PAYMENTS", "x"}), vault.config_dir({"payments", "X"}));
  // The user name inside a file name keeps its case.
  EXPECT_EQ(vault.manifest_path("Alice"), "/v/.vault/manifest_Alice.enc");
  EXPECT_EQ(vault.user_config_path({"P", "E"}, "Bob"), "/v/.vault/configs/p/e/config_Bob.enc");
  EXPECT_EQ(vault.path(), "/v");
}

TEST(VaultPathsTest, ExistsFollowsLinksAndNeverFails) {
  TempFolder dir;
  EXPECT_FALSE(Vault(dir / "missing").exists());
  EXPECT_FALSE(Vault(dir.str()).exists());

  std::filesystem::create_directory(dir / "plain");
  testing::write_file(dir / "plain/.vault", "not a folder");
  // A .vault that is a plain file still counts: presence is checked, not the kind of entry.
  EXPECT_TRUE(Vault(dir / "plain").exists());

  std::filesystem::create_directory(dir / "dangling");
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling/.vault").c_str()), 0);
  // The link is followed, and a link to nothing reads as no vault.
  EXPECT_FALSE(Vault(dir / "dangling").exists());

  std::filesystem::create_directories(dir / "real/.vault");
  EXPECT_TRUE(Vault(dir / "real").exists());
  // A NUL would cut the path short at the file interface and name another folder.
  EXPECT_FALSE(Vault(dir / "real\0ignored"s).exists());
  EXPECT_FALSE(Vault(dir / "plain/.vault/x").exists());  // a component that is not a folder
}

// Flattens the result into one string, the error message or "true"/"false", so each case is one
// comparison.
std::string holds_vault(const Vault& vault) {
  auto held = vault.holds_vault();
  if (!held) return held.error().message();
  return *held ? "true" : "false";
}

TEST(VaultPathsTest, HoldsVaultNamesAFolderThatCannotBeLookedInto) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "real/.vault");
  std::filesystem::create_directory(dir / "empty");
  testing::write_file(dir / "file", "not a folder");
  const std::string not_folder = ": Not a directory (os error 20)";
  struct Case {
    std::string folder;
    std::string answer;
  };
  // A missing folder, even several levels deep, answers false; only a path through a regular file
  // gives an error (ENOTDIR).
  const Case cases[] = {
      {dir / "real", "true"},
      {dir / "empty", "false"},
      {dir / "missing/deeper", "false"},
      {dir / "real\0ignored"s, "false"},
      {dir / "file", "IO error: cannot read the folder " + dir / "file" + not_folder},
      {dir / "file/deeper", "IO error: cannot read the folder " + dir / "file/deeper" + not_folder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds_vault(Vault(c.folder)), c.answer) << c.folder;
  }

  // Root looks into any folder whatever its permissions: the file system refuses as it would refuse
  // an ordinary user.
  testing::FaultyFileSystem files;
  // The fragment matches the status look at each folder's .vault, so an existing and an absent
  // .vault alike give the injected EACCES.
  files.fail(testing::FaultyFileSystem::Op::Status, "/.vault", EACCES);
  for (const char* folder : {"real", "empty"}) {
    EXPECT_EQ(holds_vault(Vault(dir / folder, files)),
              "IO error: cannot read the folder " + dir / folder + ": Permission denied (os error 13)");
  }
}

}  // namespace
}  // namespace tavrenok::vault
