// Writes that two users' sessions make to one vault: a whole-document save made from a stale copy of
// the configuration, and a write to a configuration that the writer's copy does not list.

#include <gtest/gtest.h>

#include <functional>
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

constexpr const char* kBobPass = "bob pass";
const Actor kAlice{"alice", kAdminPass};
const Actor kBob{"bob", kBobPass};

// Alice's and Bob's sessions, each with the manifest copy it opened, on one vault.
class TwoSessions : public ::testing::Test {
 protected:
  // A vault of Alice's, with App / prod stored first when `app_first`, then Bob added: his copy
  // lists what Alice had stored when he was added.
  void start(bool per_user, models::Role bob_role, bool app_first = false) {
    alice_ = per_user ? testing::create_per_user_vault(vault_) : testing::create_vault(vault_);
    if (app_first) {
      ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"v", 0}}, alice_, kAlice));
    }
    auto added = vault_.add_user("bob", bob_role, kBobPass, alice_, kAlice);
    ASSERT_TRUE(added) << added.error().message();
  }
  void open_bob() {
    auto opened = vault_.load_manifest("bob", kBobPass);
    ASSERT_TRUE(opened) << opened.error().message();
    bob_ = std::move(*opened);
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest alice_;
  OpenManifest bob_;
  // Each test moves the clock on by hand, so that every save has a time of its own.
  models::Timestamp now_ = models::Timestamp{} + 2000000h;
  models::ScopedClock clock_{[this] { return now_ += 1ms; }};
};

TEST_F(TwoSessions, AStaleWholeSaveIsRefusedAndTheFirstSaveSurvives) {
  start(false, models::Role::Editor, true);
  open_bob();
  // Both pages load the configuration.
  auto seen_by_alice = vault_.get_config({"App", "prod"}, alice_, kAlice);
  auto seen_by_bob = vault_.get_config({"App", "prod"}, bob_, kBob);
  ASSERT_TRUE(seen_by_alice && seen_by_bob);
  ASSERT_EQ(seen_by_alice->updated_at, seen_by_bob->updated_at);

  auto first =
      vault_.replace_config({"App", "prod"}, json{{"v", "alice"}}, alice_, kAlice, seen_by_alice->updated_at);
  ASSERT_TRUE(first) << first.error().message();

  const auto before = testing::tree_snapshot(vault_.path());
  auto stale =
      vault_.replace_config({"App", "prod"}, json{{"v", "bob"}}, bob_, kBob, seen_by_bob->updated_at);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(),
            "This configuration was changed by someone else since you opened it. Refresh to see the change; "
            "your text is kept.");
  EXPECT_EQ(testing::tree_snapshot(vault_.path()), before);
  auto now_stored = vault_.get_config({"App", "prod"}, bob_, kBob);
  ASSERT_TRUE(now_stored);
  EXPECT_EQ(now_stored->data, (json{{"v", "alice"}}));

  // Loaded again, Bob's page holds the time of Alice's save, and his save goes through.
  auto again = vault_.replace_config({"App", "prod"}, json{{"v", "bob"}}, bob_, kBob, now_stored->updated_at);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(vault_.get_config({"App", "prod"}, alice_, kAlice)->data, (json{{"v", "bob"}}));
}

TEST_F(TwoSessions, AWholeSaveWithoutAnExpectedTimeReplacesWhateverIsStored) {
  start(false, models::Role::Editor, true);
  open_bob();
  ASSERT_TRUE(vault_.replace_config({"App", "prod"}, json{{"v", "alice"}}, alice_, kAlice));
  auto saved = vault_.replace_config({"App", "prod"}, json{{"v", "bob"}}, bob_, kBob);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(vault_.get_config({"App", "prod"}, alice_, kAlice)->data, (json{{"v", "bob"}}));
}

TEST_F(TwoSessions, OnlyTheStoredTimeToTheNanosecondIsTaken) {
  start(false, models::Role::Editor, true);
  const auto stored_at = vault_.get_config({"App", "prod"}, alice_, kAlice)->updated_at;
  // A time a little off, as from another save, is refused; the exact one is taken.
  for (const std::chrono::nanoseconds off : {-1ns, 1ns, std::chrono::nanoseconds(1ms)}) {
    auto refused = vault_.replace_config({"App", "prod"}, json{{"v", 1}}, alice_, kAlice, stored_at + off);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VaultErrorKind::ChangedSinceOpened);
  }
  EXPECT_TRUE(vault_.replace_config({"App", "prod"}, json{{"v", 1}}, alice_, kAlice, stored_at));
}

// One way of writing a configuration, as the commands do.
struct WriteCase {
  const char* label;
  std::function<Result<StoredConfig, VaultError>(const Vault&, ConfigName, OpenManifest&, Actor)> write;
};

const WriteCase kWrites[] = {
    {"store",
     [](const Vault& v, ConfigName name, OpenManifest& m, Actor a) {
       return v.store_config(name, json{{"from", "bob"}}, m, a);
     }},
    {"replace",
     [](const Vault& v, ConfigName name, OpenManifest& m, Actor a) {
       return v.replace_config(name, json{{"from", "bob"}}, m, a);
     }},
    {"edit",
     [](const Vault& v, ConfigName name, OpenManifest& m, Actor a) {
       return v.edit_config(
           name,
           [](models::ConfigEntry& stored) -> Status<VaultError> {
             stored.data["from"] = "bob";
             return Unit{};
           },
           m, a);
     }},
};

TEST_F(TwoSessions, NoWriteReplacesAConfigurationThatTheWritersCopyDoesNotList) {
  for (const bool per_user : {false, true}) {
    for (const auto& write : kWrites) {
      SCOPED_TRACE(std::string(per_user ? "per-user form, " : "shared-key form, ") + write.label);
      TempFolder dir;
      vault_ = Vault(dir / "v");
      start(per_user, models::Role::Admin);
      open_bob();  // Bob's copy was written before Alice stored Billing, so it does not list it
      ASSERT_TRUE(vault_.store_config({"Billing", "prod"}, json{{"from", "alice"}}, alice_, kAlice));

      const auto before = testing::tree_snapshot(vault_.path());
      // The names as Bob typed them: the same folder, in other letters.
      auto refused = write.write(vault_, {"billing", "PROD"}, bob_, kBob);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().message(),
                "A configuration for billing / PROD already exists in the vault, stored by another user, and "
                "is not in your list; nothing was replaced.");
      EXPECT_EQ(testing::tree_snapshot(vault_.path()), before);
      EXPECT_TRUE(bob_.projects.empty());
      EXPECT_EQ(vault_.get_config({"Billing", "prod"}, alice_, kAlice)->data, (json{{"from", "alice"}}));
    }
  }
}

// Nobody can see the document of a damaged config.enc: an admin's store over it replaces nothing
// that anyone could have read, listed or not.
TEST_F(TwoSessions, AStoreOverAnUnlistedDamagedConfigurationGoesThrough) {
  start(false, models::Role::Admin);
  open_bob();
  ASSERT_TRUE(vault_.store_config({"Billing", "prod"}, json{{"from", "alice"}}, alice_, kAlice));
  testing::write_file(vault_.config_dir({"Billing", "prod"}) + "/config.enc", "damaged");
  auto stored = vault_.store_config({"Billing", "prod"}, json{{"from", "bob"}}, bob_, kBob);
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(vault_.get_config({"Billing", "prod"}, alice_, kAlice)->data, (json{{"from", "bob"}}));
}

TEST_F(TwoSessions, AStoreNextToAnUnlistedConfigurationOfAnotherProjectOrEnvironmentGoesThrough) {
  for (const bool per_user : {false, true}) {
    SCOPED_TRACE(per_user ? "per-user form" : "shared-key form");
    TempFolder dir;
    vault_ = Vault(dir / "v");
    start(per_user, models::Role::Admin);
    open_bob();
    ASSERT_TRUE(vault_.store_config({"Billing", "prod"}, json{{"from", "alice"}}, alice_, kAlice));
    EXPECT_TRUE(vault_.store_config({"Billing", "dev"}, json{{"from", "bob"}}, bob_, kBob));
    EXPECT_TRUE(vault_.store_config({"Other", "prod"}, json{{"from", "bob"}}, bob_, kBob));
    EXPECT_EQ(vault_.get_config({"Billing", "prod"}, alice_, kAlice)->data, (json{{"from", "alice"}}));
  }
}

TEST_F(TwoSessions, TheWritersOwnUnlistedFileInThePerUserFormIsNoOtherUsersConfiguration) {
  // What a store of Bob's leaves when it is stopped after the file and before his copy.
  start(true, models::Role::Admin);
  open_bob();
  ASSERT_TRUE(
      vault_.write_config({{"Billing", "prod"}, R"({"project":"Billing","environment":"prod"})", "", kBob}));
  auto stored = vault_.store_config({"Billing", "prod"}, json{{"from", "bob"}}, bob_, kBob);
  ASSERT_TRUE(stored) << stored.error().message();
  ASSERT_EQ(bob_.projects.size(), 1u);
  EXPECT_EQ(bob_.projects[0].name, "Billing");
}

TEST_F(TwoSessions, AListedConfigurationIsWrittenAsBefore) {
  for (const bool per_user : {false, true}) {
    SCOPED_TRACE(per_user ? "per-user form" : "shared-key form");
    TempFolder dir;
    vault_ = Vault(dir / "v");
    start(per_user, models::Role::Admin);
    ASSERT_TRUE(vault_.store_config({"Billing", "prod"}, json{{"from", "alice"}}, alice_, kAlice));
    // Alice's copy lists it, and Bob's per-user file stands beside hers: each of her writes goes through.
    if (per_user) {
      ASSERT_TRUE(vault_.write_config({{"Billing", "prod"}, "{}", "", kBob}));
    }
    for (const auto& write : kWrites) {
      auto written = write.write(vault_, {"Billing", "prod"}, alice_, kAlice);
      EXPECT_TRUE(written) << write.label << ": " << written.error().message();
    }
  }
}

}  // namespace
}  // namespace tavrenok::vault
