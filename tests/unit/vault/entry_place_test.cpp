// A sealed entry is taken only in the folder it belongs to: every reader of a configuration file (a
// read, the search, the look, the other versions, a rename) passes over one that a file manager
// copied from another environment's or project's folder.

#include "vault/entry_place.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
namespace fs = std::filesystem;

const Actor kAlice{"alice", kAdminPass};

TEST(EntryPlace, TheRule) {
  const auto none = [](std::string_view, std::string_view) { return false; };
  const auto app_dev_there = [](std::string_view project, std::string_view environment) {
    return project == "app" && environment == "dev";
  };
  struct Case {
    const char* project;
    const char* environment;
    EntryPlace place;
    bool app_dev_exists;
    bool belongs;
  };
  const Case cases[] = {
      {"App", "Dev", {"app", "dev", true}, true, true},
      {"App", "production", {"app", "dev", true}, true, false},  // another environment, either form
      {"App", "production", {"app", "dev", false}, true, false},
      {"App", "dev", {"web", "dev", true}, true, false},  // from a project that still has its folder
      {"App", "dev", {"web", "dev", true}, false, true},  // a project moved without being sealed again
      {"Web", "dev", {"app", "dev", true}, true, true},   // sealed again, its folder not moved yet
      {"App", "dev", {"web", "dev", false}, true, true},  // per-user form: the project is not compared
      {"../app", "dev", {"web", "dev", true}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_belongs(c.project, c.environment, c.place, c.app_dev_exists ? app_dev_there : none),
              c.belongs)
        << c.project << "/" << c.environment << " in " << c.place.project_folder << "/"
        << c.place.environment_folder << (c.place.shared_key ? " (shared key)" : " (per user)");
  }
}

const std::string kDamaged = "Config App / dev cannot be opened: the file is damaged or belongs elsewhere";

// App holds prod and dev, Other holds dev, each with one property "k" naming it.
class CopiedEntries : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    manifest_ = per_user() ? testing::create_per_user_vault(vault_) : testing::create_vault(vault_);
    for (auto [project, environment] : {std::pair{"App", "prod"}, {"App", "dev"}, {"Other", "dev"}}) {
      ASSERT_TRUE(vault_.store_config({project, environment}, json{{"k", std::string(project) + environment}},
                                      manifest_, kAlice));
    }
  }
  bool per_user() const { return GetParam(); }
  std::string file() const { return per_user() ? "config_alice.enc" : "config.enc"; }
  fs::path folder(const std::string& project, const std::string& environment) const {
    return fs::path(vault_.config_dir({project, environment}));
  }
  // The hits of a search for "k", as project/environment.
  std::vector<std::string> searched() {
    std::vector<std::string> hits;
    auto found = vault_.search_property("k", manifest_, kAlice);
    EXPECT_TRUE(found);
    for (const auto& hit : *found) hits.push_back(hit.project + "/" + hit.environment);
    return hits;
  }

  testing_support::TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_;
};

TEST_P(CopiedEntries, ACopyFromAnotherEnvironmentIsDamagedToEveryReader) {
  fs::copy_file(folder("App", "prod") / file(), folder("App", "dev") / file(),
                fs::copy_options::overwrite_existing);
  auto read = vault_.get_config({"App", "dev"}, manifest_, kAlice);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), kDamaged);
  EXPECT_EQ(searched(), (std::vector<std::string>{"App/prod", "Other/dev"}));
  ASSERT_TRUE(vault_.look_at_folder(manifest_, kAlice));
  EXPECT_TRUE(vault_.is_damaged({"App", "dev"}, manifest_));
  EXPECT_FALSE(vault_.is_damaged({"App", "prod"}, manifest_));
}

// In the per-user form the file is the reader's own and a renamed project's files keep the name
// they were stored under, so only the shared-key form compares the project.
TEST_P(CopiedEntries, ACopyFromAnotherProjectIsDamagedInTheSharedKeyForm) {
  fs::copy_file(folder("Other", "dev") / file(), folder("App", "dev") / file(),
                fs::copy_options::overwrite_existing);
  auto read = vault_.get_config({"App", "dev"}, manifest_, kAlice);
  ASSERT_TRUE(vault_.look_at_folder(manifest_, kAlice));
  if (per_user()) {
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->data, (json{{"k", "Otherdev"}}));
    EXPECT_FALSE(vault_.is_damaged({"App", "dev"}, manifest_));
    return;
  }
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), kDamaged);
  EXPECT_EQ(searched(), (std::vector<std::string>{"App/prod", "Other/dev"}));
  EXPECT_TRUE(vault_.is_damaged({"App", "dev"}, manifest_));
}

TEST_P(CopiedEntries, ACopyBesideAConfigurationThatBelongsElsewhereIsNoVersionAndARenameLeavesItAlone) {
  const std::string copied = "config.sync-conflict-20261216-030540-HICI6EZ.enc";
  const std::string own = per_user() ? "config_alice.sync-conflict-20261216-030540-HICI6EZ.enc" : copied;
  fs::copy_file(folder("App", "prod") / file(), folder("App", "dev") / own);
  auto versions = vault_.other_versions({"App", "dev"}, manifest_, kAlice);
  ASSERT_TRUE(versions);
  EXPECT_TRUE(versions->empty());
  ASSERT_TRUE(vault_.look_at_folder(manifest_, kAlice));
  EXPECT_EQ(vault_.count_other_versions({"App", "dev"}, manifest_, kAlice), 0u);

  const std::string before = testing::read_file((folder("App", "dev") / own).string());
  ASSERT_TRUE(vault_.rename_project("App", "Web", manifest_, kAlice));
  EXPECT_EQ(testing::read_file((folder("Web", "dev") / own).string()), before);
  versions = vault_.other_versions({"Web", "dev"}, manifest_, kAlice);
  ASSERT_TRUE(versions);
  EXPECT_TRUE(versions->empty());
}

INSTANTIATE_TEST_SUITE_P(BothForms, CopiedEntries, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "PerUser" : "SharedKey");
                         });

// A project that an older program renamed kept the names its files were stored under: they still
// open and list under the new folder, and their versions still count.
TEST(EntryPlace, AProjectMovedWithoutSealingItsFilesAgainStillOpens) {
  testing_support::TempFolder dir;
  const Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice));
  const fs::path configs = fs::path(vault.configs_dir());
  fs::copy_file(configs / "app/dev/config.enc", configs / "app/dev/config (conflicted copy).enc");
  fs::rename(configs / "app", configs / "web");

  auto read = vault.get_config({"Web", "dev"}, manifest, kAlice);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->project, "App");
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  session->projects.clear();  // a copy that lists nothing
  ASSERT_TRUE(vault.look_at_folder(*session, kAlice));
  ASSERT_EQ(session->projects.size(), 1u);
  EXPECT_EQ(session->projects[0].name, "web");
  EXPECT_FALSE(vault.is_damaged({"web", "dev"}, *session));
  EXPECT_EQ(vault.count_other_versions({"web", "dev"}, *session, kAlice), 1u);
}

}  // namespace
}  // namespace tavrenok::vault
