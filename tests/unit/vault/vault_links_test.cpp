// Links planted below .vault, and swapped in while an operation walks down: every changing
// operation refuses them, or works on the vault's own entries, and nothing outside is touched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "unit/vault/vault_test_support.hpp"
#include "vault/file_changes.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using testing_support::TempFolder;
namespace fs = std::filesystem;

constexpr const char* kBobPass = "bob passphrase";

std::string link_refused(const std::string& entry) {
  return "IO error: " + entry + " is a symbolic link, and links inside the vault are not followed";
}

enum class Place { ProjectFolder, EnvironmentFolder, ConfigFile };
enum class Form { SharedKey, PerUser };

struct Command {
  const char* name;
  Form form;
  const char* file;            // the configuration file the command works on, under app/dev
  std::set<Place> unaffected;  // where a link is no obstacle: the command only moves or removes it
  std::function<std::optional<std::string>(const Vault&, OpenManifest&)> run;  // the error text, if any
};

template <typename R>
std::optional<std::string> error_of(const R& result) {
  return result ? std::nullopt : std::optional<std::string>(result.error().message());
}

const Actor kAlice{"alice", kAdminPass};

std::vector<Command> commands() {
  return {
      {"store",
       Form::SharedKey,
       "config.enc",
       {},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.store_config({"App", "dev"}, json{{"k", 2}}, m, kAlice));
       }},
      {"store",
       Form::PerUser,
       "config_alice.enc",
       {},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.store_config({"App", "dev"}, json{{"k", 2}}, m, kAlice));
       }},
      {"edit",
       Form::SharedKey,
       "config.enc",
       {},
       [](const Vault& v, OpenManifest& m) {
         const ConfigEdit edit = [](models::ConfigEntry& entry) -> Status<VaultError> {
           entry.data["k"] = 3;
           return Unit{};
         };
         return error_of(v.edit_config({"App", "dev"}, edit, m, kAlice));
       }},
      {"replace",
       Form::SharedKey,
       "config.enc",
       {},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.replace_config({"App", "dev"}, json{{"k", 4}}, m, kAlice));
       }},
      {"rename project",
       Form::SharedKey,
       "config.enc",
       {Place::EnvironmentFolder, Place::ConfigFile},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.rename_project("App", "Renamed", m, kAlice));
       }},
      {"delete environment",
       Form::SharedKey,
       "config.enc",
       {Place::ConfigFile},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.delete_environment({"App", "dev"}, m, kAlice));
       }},
      {"add user",
       Form::PerUser,
       "config_alice.enc",
       {},
       [](const Vault& v, OpenManifest& m) {
         return error_of(v.add_user("carol", models::Role::Admin, "carol passphrase", m, kAlice));
       }},
      {"remove user",
       Form::PerUser,
       "config_bob.enc",
       {},
       [](const Vault& v, OpenManifest& m) { return error_of(v.remove_user("bob", m, kAlice)); }},
  };
}

TEST(VaultLinksTest, LinkedFoldersAndFilesAreRefusedAndNothingOutsideChanges) {
  const std::pair<Place, const char*> places[] = {
      {Place::ProjectFolder, "project folder"},
      {Place::EnvironmentFolder, "environment folder"},
      {Place::ConfigFile, "configuration file"},
  };
  for (const auto& command : commands()) {
    for (const auto& [place, place_name] : places) {
      SCOPED_TRACE(std::string(command.name) + (command.form == Form::PerUser ? " (per-user)" : "") +
                   ", linked " + place_name);
      TempFolder dir;
      Vault vault(dir / "v");
      OpenManifest manifest = command.form == Form::PerUser ? testing::create_per_user_vault(vault)
                                                            : testing::create_vault(vault);
      ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice));
      if (command.form == Form::PerUser) {
        ASSERT_TRUE(vault.add_user("bob", models::Role::Admin, kBobPass, manifest, kAlice));
      }
      // The entry moves outside the vault and a link to it takes its place: a command that followed
      // the link would find a working configuration there.
      const std::string project = vault.configs_dir() + "/app";
      const std::string linked = place == Place::ProjectFolder       ? project
                                 : place == Place::EnvironmentFolder ? project + "/dev"
                                                                     : project + "/dev/" + command.file;
      const std::string outside = dir / "outside";
      fs::rename(linked, outside);
      ASSERT_EQ(::symlink(outside.c_str(), linked.c_str()), 0);
      const auto outside_before = testing::tree_snapshot(dir / "outside");
      const auto vault_before = testing::tree_snapshot(dir / "v");

      const auto error = command.run(vault, manifest);

      EXPECT_EQ(testing::tree_snapshot(dir / "outside"), outside_before);
      if (fs::is_directory(outside)) {
        EXPECT_EQ(testing::temporary_entries(outside), std::vector<std::string>{});
      }
      if (command.unaffected.contains(place)) {
        EXPECT_EQ(error, std::nullopt);
        continue;
      }
      EXPECT_EQ(error, link_refused(linked));
      EXPECT_EQ(testing::tree_snapshot(dir / "v"), vault_before);
    }
  }
}

TEST(VaultLinksTest, ReadingOperationsRefuseLinksBelowTheVaultFolder) {
  TempFolder dir;
  Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice));
  const std::string folder = vault.config_dir({"App", "dev"});
  fs::rename(folder, dir / "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), folder.c_str()), 0);

  auto read = vault.get_config({"App", "dev"}, manifest, kAlice);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), link_refused(folder));
  auto found = vault.search_property("k", manifest, kAlice);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());  // skipped as a file that cannot be read

  // The user's own copy as a link: unlocking does not open what it points at.
  const std::string copy = vault.manifest_path("alice");
  fs::rename(copy, dir / "copy.enc");
  ASSERT_EQ(::symlink((dir / "copy.enc").c_str(), copy.c_str()), 0);
  auto opened = vault.load_manifest("alice", kAdminPass);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), link_refused(copy));
}

TEST(VaultLinksTest, TheVaultPathItselfMayBeALink) {
  TempFolder dir;
  Vault real(dir / "real");
  OpenManifest manifest = testing::create_vault(real);
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "through-link").c_str()), 0);
  Vault linked(dir / "through-link");
  auto opened = linked.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(opened) << opened.error().message();
  ASSERT_TRUE(linked.store_config({"App", "dev"}, json{{"k", 1}}, *opened, kAlice));
  auto read = real.get_config({"App", "dev"}, manifest, kAlice);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->data, (json{{"k", 1}}));
}

TEST(VaultLinksTest, TheLeftOverSweepDoesNotWalkThroughALink) {
  TempFolder dir;
  Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  // Outside, entries that the sweep would clear inside the vault: an old temporary file and a
  // moved-aside folder of an environment that no manifest lists.
  const std::string outside = dir / "outside";
  fs::create_directories(outside + "/..rm-unlisted");
  testing::write_file(outside + "/..rm-unlisted/config.enc", "someone's file");
  testing::write_file(outside + "/..tmp-0123456789abcdef", "someone's other file");
  fs::last_write_time(outside + "/..tmp-0123456789abcdef",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  ASSERT_EQ(::symlink(outside.c_str(), (vault.configs_dir() + "/app").c_str()), 0);
  const auto before = testing::tree_snapshot(outside);

  ASSERT_TRUE(vault.store_config({"Other", "dev"}, json{{"k", 1}}, manifest, kAlice));
  EXPECT_EQ(testing::tree_snapshot(outside), before);
}

// Swaps a folder for a link to a look-alike outside the vault right after the walk opened it, as
// another process could between a check and a use.
class SwappingFileSystem : public testing::WrappedFileSystem {
 public:
  // Swaps on the `opening`-th time the walk opens `target`.
  SwappingFileSystem(std::string target, std::string outside, int opening)
      : target_(std::move(target)), outside_(std::move(outside)), opening_(opening) {}
  bool swapped() const { return swapped_; }
  const std::string& moved() const { return moved_; }
  // What the two folders held right after the swap.
  const std::map<std::string, std::string>& outside_at_swap() const { return outside_at_swap_; }
  const std::map<std::string, std::string>& moved_at_swap() const { return moved_at_swap_; }

 protected:
  void opened_folder(const std::string& path) const override {
    if (swapped_ || path != target_ || ++openings_ < opening_) return;
    swapped_ = true;
    moved_ = outside_ + "-moved";
    fs::rename(path, moved_);
    fs::copy(moved_, outside_, fs::copy_options::recursive);
    ASSERT_EQ(::symlink(outside_.c_str(), path.c_str()), 0);
    outside_at_swap_ = testing::tree_snapshot(outside_);
    moved_at_swap_ = testing::tree_snapshot(moved_);
  }

 private:
  std::string target_;
  std::string outside_;
  // The hook runs inside const reads too; what it records is the test's, not the file system's.
  mutable std::string moved_;
  int opening_;
  mutable int openings_ = 0;
  mutable bool swapped_ = false;
  mutable std::map<std::string, std::string> outside_at_swap_;
  mutable std::map<std::string, std::string> moved_at_swap_;
};

TEST(VaultLinksTest, AFolderSwappedForALinkMidwayIsNotFollowed) {
  // Each round swaps the environment folder at a later point of the same change, until the change
  // no longer walks through it that often.
  for (int opening = 1;; ++opening) {
    SCOPED_TRACE("swapped on opening " + std::to_string(opening));
    TempFolder dir;
    Vault plain(dir / "v");
    OpenManifest manifest = testing::create_vault(plain);
    ASSERT_TRUE(plain.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice));
    const std::string folder = plain.config_dir({"App", "dev"});
    const std::string file_before = testing::read_file(folder + "/config.enc");

    SwappingFileSystem swapping(folder, dir / "outside", opening);
    Vault vault(dir / "v", swapping);
    auto replaced = vault.replace_config({"App", "dev"}, json{{"k", 2}}, manifest, kAlice);
    if (!swapping.swapped()) {
      ASSERT_GT(opening, 1);
      break;
    }
    EXPECT_EQ(testing::tree_snapshot(dir / "outside"), swapping.outside_at_swap());
    if (replaced) {
      // The write went into the folder the walk had opened, now under its moved name (before or
      // after the swap).
      EXPECT_NE(testing::read_file(swapping.moved() + "/config.enc"), file_before);
    } else {
      EXPECT_EQ(replaced.error().message(), link_refused(folder));
    }
  }
}

}  // namespace
}  // namespace tavrenok::vault
