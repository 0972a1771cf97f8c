// Other versions of a configuration: files beside its configuration file, as a sync tool leaves
// them, that open as an entry of the same configuration; listing, reading, keeping and discarding.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "models/timestamp.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using testing_support::TempFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The admin made by create_vault, signed in with its passphrase, acts in most calls below.
const Actor kAlice{"alice", kAdminPass};

// Each test gets a fresh vault in a temp folder, with helpers to store, read the sealed file,
// plant conflict copies, list and count versions, and read the current data.
class OtherVersions : public ::testing::Test {
 protected:
  void SetUp() override { manifest_ = testing::create_vault(vault_); }

  // ASSERT inside a void helper returns only from the helper, so the test goes on after a failed
  // store.
  void store(ConfigName name, const json& document) {
    auto stored = vault_.store_config(name, document, manifest_, kAlice);
    ASSERT_TRUE(stored) << stored.error().message();
  }
  fs::path folder(const std::string& project, const std::string& environment) const {
    return fs::path(vault_.config_dir({project, environment}));
  }
  // The raw sealed bytes of the shared configuration file config.enc, which is what a planted
  // version is made from.
  std::string sealed(const std::string& project, const std::string& environment) const {
    return testing::read_file((folder(project, environment) / "config.enc").string());
  }
  // App / prod as the older {"v": 1} under `name` beside the newer {"v": 2, "w": 3}: what a sync
  // tool leaves when two machines saved it at once.
  void conflict_copy(const std::string& name) {
    store({"App", "prod"}, json{{"v", 1}});
    const std::string older = sealed("App", "prod");
    store({"App", "prod"}, json{{"v", 2}, {"w", 3}});
    // The older sealed text is written under the new name beside config.enc, so it opens as the
    // same project and environment.
    testing::write_file((folder("App", "prod") / name).string(), older);
  }
  // A failed listing is reported through EXPECT and gives an empty list, so the caller keeps
  // going.
  std::vector<OtherVersion> versions(ConfigName name = {"App", "prod"}) {
    auto listed = vault_.other_versions(name, manifest_, kAlice);
    EXPECT_TRUE(listed) << listed.error().message();
    return listed ? *listed : std::vector<OtherVersion>{};
  }
  // The count a refresh of `reader`'s session shows beside the configuration.
  std::size_t counted(ConfigName name, OpenManifest& manifest, Actor reader) {
    // look_at_folder is called first, as a session refresh does, and must succeed before the count
    // is taken.
    EXPECT_TRUE(vault_.look_at_folder(manifest, reader));
    return vault_.count_other_versions(name, manifest, reader);
  }
  std::size_t counted(ConfigName name) { return counted(name, manifest_, kAlice); }
  json stored_data(ConfigName name = {"App", "prod"}) {
    auto entry = vault_.get_config(name, manifest_, kAlice);
    EXPECT_TRUE(entry) << entry.error().message();
    return entry ? entry->data : json();
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_;
  // Each reading of the clock moves it one second on, so every save gets a later, distinct
  // updated_at; the newest-first listing relies on this.
  models::Timestamp now_ = models::Timestamp{} + 2000000h;
  models::ScopedClock clock_{[this] { return now_ += 1s; }};
};

// The file name does not matter, not even a plain notes.txt: each file holds the older sealed
// text, so it is listed as the one version with one property.
TEST_F(OtherVersions, AFileThatOpensAsTheSameConfigurationIsAVersionWhateverItsName) {
  for (const std::string name :
       {"config.sync-conflict-20261216-030540-HICI6EZ.enc", "config (Alice's conflicted copy 2026-12-16).enc",
        "config (conflicted copy 2026-12-16 101010).enc", "notes.txt"}) {
    SCOPED_TRACE(name);
    conflict_copy(name);
    const auto listed = versions();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].property_count, 1u);
    // The id is 32 lower-case hex characters and tells nothing about the file name.
    EXPECT_EQ(listed[0].id.size(), 32u);
    EXPECT_EQ(listed[0].id.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto version = vault_.get_other_version({"App", "prod"}, listed[0].id, manifest_, kAlice);
    ASSERT_TRUE(version) << version.error().message();
    EXPECT_EQ(version->data, (json{{"v", 1}}));
    EXPECT_EQ(listed[0].updated_at, version->updated_at);
    // Counting under "APP" / "Prod" finds the same configuration, so the lookup folds case.
    EXPECT_EQ(counted({"APP", "Prod"}), 1u);
    // The configuration itself is still the newer one.
    EXPECT_EQ(stored_data(), (json{{"v", 2}, {"w", 3}}));
    // The file is removed so the next round starts with only config.enc; conflict_copy stores both
    // versions again.
    fs::remove(folder("App", "prod") / name);
  }
}

// Files that open under another project, another environment or another vault's key, files that
// are not sealed, and entries that are not plain files are not versions: listing and count show
// none, and the configuration is untouched.
TEST_F(OtherVersions, FilesThatDoNotOpenAsTheSameConfigurationAreNoVersions) {
  store({"App", "prod"}, json{{"v", 1}});
  store({"App", "dev"}, json{{"d", 1}});
  store({"Other", "prod"}, json{{"o", 1}});
  TempFolder elsewhere;
  Vault stranger{elsewhere / "v"};
  OpenManifest strangers = testing::create_vault(stranger);
  ASSERT_TRUE(stranger.store_config({"App", "prod"}, json{{"s", 1}}, strangers, kAlice));
  const fs::path here = folder("App", "prod");
  // outside.enc lies outside the configuration folder and holds the current sealed text, to be
  // reached only through a symbolic link.
  const std::string outside = dir_ / "outside.enc";
  testing::write_file(outside, sealed("App", "prod"));

  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
      {"another project",
       [&](const fs::path& p) { testing::write_file(p.string(), sealed("Other", "prod")); }},
      {"another environment",
       [&](const fs::path& p) { testing::write_file(p.string(), sealed("App", "dev")); }},
      {"another vault's key",
       [&](const fs::path& p) {
         testing::write_file(p.string(),
                             testing::read_file(stranger.config_dir({"App", "prod"}) + "/config.enc"));
       }},
      {"not sealed", [](const fs::path& p) { testing::write_file(p.string(), "{\"project\":\"App\"}"); }},
      {"a folder",
       [&](const fs::path& p) {
         fs::create_directory(p);
         testing::write_file((p / "config.enc").string(), sealed("App", "prod"));
       }},
      {"a link", [&](const fs::path& p) { fs::create_symlink(outside, p); }},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const auto& [what, plant] : cases) {
    SCOPED_TRACE(what);
    const fs::path planted = here / "config (conflicted copy 2026-12-16 101010).enc";
    // Every case plants at the same name, and remove_all clears it again, the folder case
    // included.
    plant(planted);
    EXPECT_TRUE(versions().empty());
    EXPECT_EQ(counted({"App", "prod"}), 0u);
    EXPECT_EQ(stored_data(), (json{{"v", 1}}));
    fs::remove_all(planted);
  }
  // The program's own temporary and set-aside names, even holding a version's text.
  store({"App", "prod"}, json{{"v", 2}});
  // Names starting with "..tmp-" and "..rm-" are skipped even when they hold a real older version.
  for (const std::string name : {"..tmp-config.enc.4f2a", "..rm-config (conflicted copy).enc"}) {
    SCOPED_TRACE(name);
    // outside.enc still holds the text stored as {"v": 1}, which is now a genuine older version of
    // App / prod.
    testing::write_file((here / name).string(), testing::read_file(outside));
    EXPECT_TRUE(versions().empty());
    fs::remove(here / name);
  }
}

// Names that sync tools use while a file is still arriving are skipped, so only the one conflict
// copy is counted.
TEST_F(OtherVersions, ASyncToolsFilesInTransferAreNoVersionsEvenHoldingOne) {
  conflict_copy("config (conflicted copy).enc");
  const fs::path here = folder("App", "prod");
  const std::string version = testing::read_file((here / "config (conflicted copy).enc").string());
  for (const std::string name : {".syncthing.config.enc.tmp", "~syncthing~config.enc.tmp", "config.enc.part",
                                 "config.enc.!sync", ".~config.enc"}) {
    SCOPED_TRACE(name);
    testing::write_file((here / name).string(), version);
    EXPECT_EQ(versions().size(), 1u);
    EXPECT_EQ(counted({"App", "prod"}), 1u);
    fs::remove(here / name);
  }
}

// The names a and b sort oldest first, so a newest-first result must come from updated_at and not
// from file names.
TEST_F(OtherVersions, AreListedNewestFirst) {
  store({"App", "prod"}, json{{"v", 1}});
  const std::string oldest = sealed("App", "prod");
  store({"App", "prod"}, json{{"v", 2}, {"x", 0}});
  const std::string middle = sealed("App", "prod");
  store({"App", "prod"}, json{{"v", 3}});
  testing::write_file((folder("App", "prod") / "a (conflicted copy).enc").string(), oldest);
  testing::write_file((folder("App", "prod") / "b (conflicted copy).enc").string(), middle);
  const auto listed = versions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_GT(listed[0].updated_at, listed[1].updated_at);
  // property_count counts top-level keys: {"v": 2, "x": 0} gives 2 and {"v": 1} gives 1.
  EXPECT_EQ(listed[0].property_count, 2u);
  EXPECT_EQ(listed[1].property_count, 1u);
  EXPECT_NE(listed[0].id, listed[1].id);
  // The same file gives the same id each time.
  EXPECT_EQ(versions()[0].id, listed[0].id);
}

// Keeping makes the version's data the configuration, removes the version's file, updates the
// manifest's property_count and saves that count into the copy on disk.
TEST_F(OtherVersions, KeepingAVersionMakesItTheConfigurationAndRemovesItsFile) {
  conflict_copy("config (conflicted copy 2026-12-16 101010).enc");
  const auto id = versions().at(0).id;
  auto kept = vault_.resolve_version({"App", "prod"}, id, true, manifest_, kAlice);
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->entry.data, (json{{"v", 1}}));
  // documents.data holds the compact JSON text of the configuration after the keep.
  EXPECT_EQ(kept->documents.data, R"({"v":1})");
  EXPECT_EQ(stored_data(), (json{{"v", 1}}));
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(testing::list_tree(folder("App", "prod").string()), std::vector<std::string>{"config.enc"});
  EXPECT_EQ(manifest_.projects.at(0).environments.at(0).property_count, 1u);
  // The kept document is a new save: the copy on disk lists its count as well.
  auto reopened = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->projects.at(0).environments.at(0).property_count, 1u);
}

// Discarding removes only the version's file: config.enc stays byte for byte the same, and
// documents returns the current data.
TEST_F(OtherVersions, DiscardingAVersionRemovesOnlyItsFile) {
  conflict_copy("config.sync-conflict-20261216-030540-HICI6EZ.enc");
  const std::string before = sealed("App", "prod");
  const auto id = versions().at(0).id;
  auto discarded = vault_.resolve_version({"App", "prod"}, id, false, manifest_, kAlice);
  ASSERT_TRUE(discarded) << discarded.error().message();
  EXPECT_EQ(discarded->documents.data, R"({"v":2,"w":3})");
  EXPECT_EQ(sealed("App", "prod"), before);
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(testing::list_tree(folder("App", "prod").string()), std::vector<std::string>{"config.enc"});
}

// Four ids that match no version: random hex, empty, the version's file name, and a real id with
// one more character. Keep, discard and read all give the same text, and the tree is not changed.
TEST_F(OtherVersions, AnUnknownIdIsRefusedAndChangesNothing) {
  conflict_copy("config (conflicted copy).enc");
  const auto id = versions().at(0).id;
  const auto before = testing::tree_snapshot(dir_.str());
  // The message shows the names as the caller gave them, "app / PROD", not as they are stored.
  const std::string refusal =
      "No other version of app / PROD has this id: it may have been kept, discarded or changed since. "
      "Refresh "
      "to see the versions there are; nothing was changed.";
  for (const std::string& unknown : {std::string("0123456789abcdef0123456789abcdef"), std::string(""),
                                     std::string("config (conflicted copy).enc"), id + "0"}) {
    for (bool keep : {true, false}) {
      auto refused = vault_.resolve_version({"app", "PROD"}, unknown, keep, manifest_, kAlice);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().message(), refusal);
    }
    auto read = vault_.get_other_version({"app", "PROD"}, unknown, manifest_, kAlice);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), refusal);
  }
  EXPECT_EQ(testing::tree_snapshot(dir_.str()), before);
  // A version whose file changed since it was listed has another id.
  store({"App", "prod"}, json{{"v", 4}});
  testing::write_file((folder("App", "prod") / "config (conflicted copy).enc").string(),
                      sealed("App", "prod"));
  store({"App", "prod"}, json{{"v", 5}});
  auto stale = vault_.resolve_version({"App", "prod"}, id, true, manifest_, kAlice);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), VaultErrorKind::VersionNotFound);
  EXPECT_EQ(stored_data(), (json{{"v", 5}}));
}

// The last argument is the updated_at the caller saw. If the configuration was saved after that,
// keep and discard are both refused with the stale text and nothing changes on disk.
TEST_F(OtherVersions, AResolveOverAnotherConfigurationThanTheShownOneIsRefusedAndChangesNothing) {
  const std::string stale =
      "This configuration was changed by someone else since you opened it. Refresh to see the change; your "
      "text is kept.";
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "discard");
    conflict_copy("config (conflicted copy).enc");
    auto shown = vault_.get_config({"App", "prod"}, manifest_, kAlice);
    ASSERT_TRUE(shown) << shown.error().message();
    const auto id = versions().at(0).id;
    // A teammate's edit lands after the page loaded the configuration.
    store({"App", "prod"}, json{{"v", 2}, {"w", 4}});
    const auto before = testing::tree_snapshot(dir_.str());
    auto refused = vault_.resolve_version({"App", "prod"}, id, keep, manifest_, kAlice, shown->updated_at);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), stale);
    EXPECT_EQ(testing::tree_snapshot(dir_.str()), before);

    // Over the configuration as it is now, the same resolve goes through.
    auto latest = vault_.get_config({"App", "prod"}, manifest_, kAlice);
    ASSERT_TRUE(latest) << latest.error().message();
    auto resolved = vault_.resolve_version({"App", "prod"}, id, keep, manifest_, kAlice, latest->updated_at);
    ASSERT_TRUE(resolved) << resolved.error().message();
    // Keeping restores {"v": 1}; discarding leaves the teammate's edit as the configuration.
    EXPECT_EQ(stored_data(), keep ? (json{{"v", 1}}) : (json{{"v", 2}, {"w", 4}}));
    EXPECT_TRUE(versions().empty());
  }
}

// Viewers and developers are refused both keep and discard, a developer cannot even list
// production versions and counts zero, and an editor may keep.
TEST_F(OtherVersions, OnlyAdminsAndEditorsResolveAndEveryReaderRuleHolds) {
  conflict_copy("config (conflicted copy).enc");
  for (const auto& [name, role] : {std::pair{"eddie", models::Role::Editor},
                                   {"vera", models::Role::Viewer},
                                   {"dev", models::Role::Developer}}) {
    // Each added user's passphrase is their name plus " pass", and each then opens their own
    // manifest copy.
    ASSERT_TRUE(vault_.add_user(name, role, std::string(name) + " pass", manifest_, kAlice));
  }
  const auto id = versions().at(0).id;
  const auto before = testing::tree_snapshot(dir_.str());
  for (const auto& [name, text] : {std::pair{"vera", "Access denied: Viewer role cannot update configs"},
                                   {"dev", "Access denied: Developer role cannot update configs"}}) {
    const std::string pass = std::string(name) + " pass";
    auto copy = vault_.load_manifest(name, pass);
    ASSERT_TRUE(copy);
    for (bool keep : {true, false}) {
      auto refused = vault_.resolve_version({"App", "prod"}, id, keep, *copy, {name, pass});
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().message(), text);
    }
  }
  EXPECT_EQ(testing::tree_snapshot(dir_.str()), before);
  // A developer may not read production, nor its versions.
  auto dev = vault_.load_manifest("dev", "dev pass");
  ASSERT_TRUE(dev);
  auto hidden = vault_.other_versions({"App", "prod"}, *dev, {"dev", "dev pass"});
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().message(), "Access denied: Developer role cannot access prod environment");
  // A reader without access gets a count of 0 instead of an error.
  EXPECT_EQ(counted({"App", "prod"}, *dev, {"dev", "dev pass"}), 0u);

  auto eddie = vault_.load_manifest("eddie", "eddie pass");
  ASSERT_TRUE(eddie);
  auto kept = vault_.resolve_version({"App", "prod"}, id, true, *eddie, {"eddie", "eddie pass"});
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(stored_data(), (json{{"v", 1}}));
}

// rename_project seals the configurations and their versions again under the new name, and leaves
// a file that opens as another project as it was; delete_environment then removes the whole
// environment folder.
TEST_F(OtherVersions, GoWithTheirEnvironmentAndMoveWithTheirProject) {
  conflict_copy("config (conflicted copy).enc");
  store({"App", "dev"}, json{{"d", 1}});
  // A planted file of another project stays as it is.
  store({"Other", "prod"}, json{{"o", 1}});
  const std::string other = sealed("Other", "prod");
  // planted.enc holds the sealed text of Other / prod, so it is no version of App / prod and its
  // bytes must survive the rename.
  testing::write_file((folder("App", "prod") / "planted.enc").string(), other);
  ASSERT_TRUE(vault_.rename_project("App", "Shop", manifest_, kAlice));
  // The configurations and their versions are sealed again under the new name, and still belong together.
  const auto moved = versions({"Shop", "prod"});
  ASSERT_EQ(moved.size(), 1u);
  auto version = vault_.get_other_version({"Shop", "prod"}, moved[0].id, manifest_, kAlice);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->data, (json{{"v", 1}}));
  EXPECT_EQ(version->project, "Shop");
  for (const char* environment : {"prod", "dev"}) {
    auto entry = vault_.get_config({"Shop", environment}, manifest_, kAlice);
    ASSERT_TRUE(entry) << entry.error().message();
    EXPECT_EQ(entry->project, "Shop");
  }
  EXPECT_EQ(testing::read_file((folder("Shop", "prod") / "planted.enc").string()), other);
  // Removed before the delete, so the folder holds only the configuration and its one version.
  fs::remove(folder("Shop", "prod") / "planted.enc");

  ASSERT_TRUE(vault_.delete_environment({"Shop", "prod"}, manifest_, kAlice));
  EXPECT_FALSE(fs::exists(folder("Shop", "prod")));
  EXPECT_EQ(testing::list_tree(vault_.project_dir("Shop")),
            std::vector<std::string>({"dev", "dev/config.enc"}));
}

// With the vault key cleared and saved, each user has their own config_<name>.enc sealed under
// their passphrase. alice's older own file, copied beside it, is a version of her configuration,
// while bob's own file is not.
TEST_F(OtherVersions, InThePerUserFormTheReadersOwnFileIsTheConfiguration) {
  manifest_.vault_key.clear();
  ASSERT_TRUE(vault_.save_manifest(manifest_, kAlice));
  store({"App", "prod"}, json{{"v", 1}});
  const std::string own = testing::read_file((folder("App", "prod") / "config_alice.enc").string());
  store({"App", "prod"}, json{{"v", 2}});
  // Bob is given his own file of App / prod, sealed under his passphrase.
  ASSERT_TRUE(vault_.add_user("bob", models::Role::Admin, "bob pass", manifest_, kAlice));
  auto bob = vault_.load_manifest("bob", "bob pass");
  ASSERT_TRUE(bob);
  // The planted copy holds alice's own sealed {"v": 1} file from before the second store.
  testing::write_file((folder("App", "prod") / "config_alice (conflicted copy).enc").string(), own);

  const auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  auto kept = vault_.resolve_version({"App", "prod"}, listed[0].id, true, manifest_, kAlice);
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(stored_data(), (json{{"v", 1}}));
  // Bob's own file is his configuration, not another version of Alice's, and stays his.
  EXPECT_EQ(testing::list_tree(folder("App", "prod").string()),
            std::vector<std::string>({"config_alice.enc", "config_bob.enc"}));
  auto bobs = vault_.get_config({"App", "prod"}, *bob, {"bob", "bob pass"});
  ASSERT_TRUE(bobs);
  EXPECT_EQ(bobs->data, (json{{"v", 2}}));
  // bob lists no versions: alice's copied file is not one of his.
  auto bobs_versions = vault_.other_versions({"App", "prod"}, *bob, {"bob", "bob pass"});
  ASSERT_TRUE(bobs_versions);
  EXPECT_TRUE(bobs_versions->empty());
}

}  // namespace
}  // namespace tavrenok::vault
