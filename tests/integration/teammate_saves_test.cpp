// Two users' sessions saving to one vault through the dispatcher: a whole-document save from a page
// that loaded the configuration before a teammate saved it, and a store over a configuration that
// the storing user's copy does not list.

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using testing_support::call;
using testing_support::err;
using namespace std::chrono_literals;

constexpr const char* kStale =
    "This configuration was changed by someone else since you opened it. Refresh to see the change; your "
    "text is kept.";

json ok_value(const std::string& line) {
  const auto reply = json::parse(line);
  EXPECT_TRUE(reply.contains("ok")) << line;
  return reply.value("ok", json());
}

// Alice (admin) and Eddie (editor), each in a window of their own on one vault.
class TeammateSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    ok_value(
        call(alice, "init_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}}));
    // Stored before Eddie is added, so that his copy lists it.
    ok_value(call(alice, "store_config", raw_save(R"({"v":0})")));
    ok_value(call(alice, "add_user", {{"username", "eddie"}, {"role", "admin"}, {"newPassphrase", "pe"}}));
  }
  void open_eddie() {
    ok_value(
        call(eddie, "unlock_vault", {{"vaultPath", dir.str()}, {"username", "eddie"}, {"passphrase", "pe"}}));
  }
  static json raw_save(const std::string& text) {
    return {{"project", "App"}, {"environment", "prod"}, {"jsonContent", text}};
  }

  testing_support::TempFolder dir;
  // Every reading of the clock is a millisecond later, so each save has a time of its own.
  models::Timestamp now = testing_support::fixed_time();
  models::ScopedClock clock{[this] { return now += 1ms; }};
  commands::AppState alice;
  commands::AppState eddie;
};

TEST_F(TeammateSaves, TheStaleAdvancedSaveIsRefusedAndTheFirstSaveSurvives) {
  open_eddie();
  const json loaded = {{"project", "App"}, {"environment", "prod"}};
  const auto alice_saw = ok_value(call(alice, "get_config", loaded))["updated_at"];
  const auto eddie_saw = ok_value(call(eddie, "get_config", loaded))["updated_at"];
  ASSERT_EQ(alice_saw, eddie_saw);

  auto first = raw_save(R"({"v":"alice"})");
  first["expectedUpdatedAt"] = alice_saw;
  const auto saved = ok_value(call(alice, "update_config_raw", first));
  EXPECT_EQ(saved["data"], (json{{"v", "alice"}}));

  auto second = raw_save(R"({"v":"eddie"})");
  second["expectedUpdatedAt"] = eddie_saw;
  EXPECT_EQ(call(eddie, "update_config_raw", second), err(kStale));
  EXPECT_EQ(ok_value(call(eddie, "get_config", loaded))["data"], (json{{"v", "alice"}}));
  // Alice's window still shows her save as the latest.
  EXPECT_EQ(ok_value(call(alice, "get_config", loaded))["updated_at"], saved["updated_at"]);
}

TEST_F(TeammateSaves, TheAdvancedSaveWithoutTheTimeReplacesAsBeforeAndWithTheLatestTimeGoesThrough) {
  open_eddie();
  const auto alice_saved = ok_value(call(alice, "update_config_raw", raw_save(R"({"v":"alice"})")));
  EXPECT_EQ(ok_value(call(eddie, "update_config_raw", raw_save(R"({"v":"eddie"})")))["data"],
            (json{{"v", "eddie"}}));

  const json loaded = {{"project", "App"}, {"environment", "prod"}};
  auto latest = raw_save(R"({"v":"alice again"})");
  latest["expectedUpdatedAt"] = ok_value(call(alice, "get_config", loaded))["updated_at"];
  EXPECT_NE(latest["expectedUpdatedAt"], alice_saved["updated_at"]);
  EXPECT_EQ(ok_value(call(alice, "update_config_raw", latest))["data"], (json{{"v", "alice again"}}));
}

TEST_F(TeammateSaves, TheExpectedTimeMustBeTextAndATimeThatIsNoneOfTheStoredIsRefused) {
  struct Case {
    json value;
    std::string reply;
  };
  const Case cases[] = {
      {5, err("invalid args `expectedUpdatedAt` for command `update_config_raw`: invalid type: integer `5`, "
              "expected a string")},
      {nullptr, err("invalid args `expectedUpdatedAt` for command `update_config_raw`: invalid type: null, "
                    "expected a string")},
      {"2000-01-01T00:00:00+00:00", err(kStale)},
      {"", err(kStale)},
      {"not a time", err(kStale)},
  };
  for (const auto& c : cases) {
    auto args = raw_save(R"({"v":"changed"})");
    args["expectedUpdatedAt"] = c.value;
    EXPECT_EQ(call(alice, "update_config_raw", args), c.reply) << c.value.dump();
  }
  EXPECT_EQ(ok_value(call(alice, "get_config", {{"project", "App"}, {"environment", "prod"}}))["data"],
            (json{{"v", 0}}));
}

TEST_F(TeammateSaves, AStoreOverAConfigurationMissingFromTheUsersListReplacesNothing) {
  open_eddie();  // Eddie's copy was written before Alice stored Billing / prod
  ok_value(call(alice, "store_config",
                {{"project", "Billing"}, {"environment", "prod"}, {"jsonContent", R"({"from":"alice"})"}}));
  EXPECT_EQ(
      call(eddie, "store_config",
           {{"project", "Billing"}, {"environment", "prod"}, {"jsonContent", R"({"from":"eddie"})"}}),
      err("A configuration for Billing / prod already exists in the vault, stored by another user, and is "
          "not in your list; nothing was replaced."));
  EXPECT_EQ(ok_value(call(alice, "get_config", {{"project", "Billing"}, {"environment", "prod"}}))["data"],
            (json{{"from", "alice"}}));
  // A refresh lists what the folder holds; then the store is his to make.
  const auto projects = ok_value(call(eddie, "get_session", json::object()))["projects"];
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[1]["name"], "Billing");
  ok_value(call(eddie, "store_config",
                {{"project", "Billing"}, {"environment", "prod"}, {"jsonContent", R"({"from":"eddie"})"}}));
  EXPECT_EQ(ok_value(call(alice, "get_config", {{"project", "Billing"}, {"environment", "prod"}}))["data"],
            (json{{"from", "eddie"}}));
}

}  // namespace
}  // namespace tavrenok
