// Names with control or bidirectional characters, through the dispatcher: refused wherever a name
// is created, and still usable where a vault already holds one.

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"
#include "vault/user_record.hpp"
#include "vault/vault.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using testing_support::call;
using testing_support::err;

// Each shows on a page, or ends up in an exported file name, as something other than it is.
const std::string kMisleading[] = {
    "ad\xE2\x80\xAEnim",  // right-to-left override: shows as "admin"
    "ad\xE2\x81\xA7min",  // right-to-left isolate
    "app\nprod",          // line feed
    "a\tb",               // tab
    "\x1B[31mred",        // escape
    "del\x7F",
    "next\xC2\x85line",  // C1 next line
};

json ok_value(const std::string& line) {
  const auto reply = json::parse(line);
  EXPECT_TRUE(reply.contains("ok")) << line;
  return reply.value("ok", json());
}

class NewNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ok_value(
        call(state, "init_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}}));
    ok_value(call(state, "store_config",
                  {{"project", "App"}, {"environment", "dev"}, {"jsonContent", R"({"a":1})"}}));
  }

  testing_support::TempFolder dir;
  commands::AppState state;
};

TEST_F(NewNames, EveryCommandThatCreatesANameRefusesMisleadingOnes) {
  for (const auto& name : kMisleading) {
    SCOPED_TRACE(::testing::PrintToString(name));
    commands::AppState fresh;
    EXPECT_EQ(call(fresh, "init_vault",
                   {{"vaultPath", dir.str() + "/other"}, {"username", name}, {"passphrase", "p"}}),
              err("Access denied: User name contains invalid characters"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other"));

    EXPECT_EQ(call(state, "add_user", {{"username", name}, {"role", "viewer"}, {"newPassphrase", "p"}}),
              err("Access denied: User name contains invalid characters"));
    EXPECT_EQ(call(state, "store_config", {{"project", name}, {"environment", "dev"}, {"jsonContent", "{}"}}),
              err("Access denied: Project name contains invalid characters"));
    EXPECT_EQ(call(state, "store_config", {{"project", "App"}, {"environment", name}, {"jsonContent", "{}"}}),
              err("Access denied: Environment name contains invalid characters"));
    EXPECT_EQ(
        call(state, "update_config_raw", {{"project", name}, {"environment", "x"}, {"jsonContent", "{}"}}),
        err("Access denied: Project name contains invalid characters"));
    EXPECT_EQ(call(state, "rename_project", {{"oldName", "App"}, {"newName", name}}),
              err("Access denied: Project name contains invalid characters"));
  }
  const auto session = ok_value(call(state, "get_session", json::object()));
  ASSERT_EQ(session["projects"].size(), 1u);
  EXPECT_EQ(session["projects"][0]["name"], "App");
  EXPECT_EQ(session["projects"][0]["environments"].size(), 1u);
  EXPECT_EQ(ok_value(call(state, "list_users", json::object()))["users"].size(), 1u);
}

TEST_F(NewNames, AVaultThatAlreadyHoldsSuchNamesStillOpensListsAndLetsThemGo) {
  const std::string user = "ad\xE2\x80\xAEnim";
  const std::string project = "pay\nments";
  // Written by the vault's own writers, as a program without the check would have left them.
  {
    vault::Vault vault(dir.str());
    auto manifest = vault.load_manifest("alice", "pa");
    ASSERT_TRUE(manifest) << manifest.error().message();
    auto record = vault::make_user(user, models::Role::Admin, "pu");
    ASSERT_TRUE(record);
    manifest->users.push_back(*record);
    models::EnvironmentMeta environment;
    environment.name = "dev";
    models::ProjectMeta listed;
    listed.name = project;
    listed.environments.push_back(environment);
    manifest->projects.push_back(listed);
    const auto entry = models::ConfigEntry::from_json(project, "dev", json{{"k", "v"}});
    ASSERT_TRUE(
        vault.write_config({{project, "dev"}, models::write_compact(entry), manifest->vault_key, {}}));
    ASSERT_TRUE(vault.save_manifest(*manifest, {"alice", "pa"}));
    ASSERT_TRUE(vault.save_manifest(*manifest, {user, "pu"}));
  }

  // The user with the stored name unlocks, and sees the project and its configuration.
  commands::AppState theirs;
  const auto opened = ok_value(
      call(theirs, "unlock_vault", {{"vaultPath", dir.str()}, {"username", user}, {"passphrase", "pu"}}));
  EXPECT_EQ(opened["user"]["username"], user);
  EXPECT_EQ(ok_value(call(theirs, "get_config", {{"project", project}, {"environment", "dev"}}))["data"],
            (json{{"k", "v"}}));
  ASSERT_EQ(ok_value(call(theirs, "search_configs", {{"query", "k"}})).size(), 1u);

  // Alice lists both names, may store into the listed project, and removes both.
  ok_value(
      call(state, "unlock_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}}));
  const auto users = ok_value(call(state, "list_users", json::object()))["users"];
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1]["username"], user);
  EXPECT_EQ(ok_value(call(
                state, "store_config",
                {{"project", project}, {"environment", "dev"}, {"jsonContent", R"({"k":"w"})"}}))["project"],
            project);
  EXPECT_EQ(
      ok_value(call(state, "delete_environment", {{"project", project}, {"environment", "dev"}})).size(), 1u);
  EXPECT_EQ(call(state, "remove_user", {{"username", user}}), "{\"ok\":null}");
  EXPECT_EQ(ok_value(call(state, "list_users", json::object()))["users"].size(), 1u);
}

}  // namespace
}  // namespace tavrenok
