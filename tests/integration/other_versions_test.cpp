// Other versions through the dispatcher: a second machine's config.enc copied in under a sync tool's
// conflict name, shown by "get_config" and "get_session", and resolved by "resolve_version".

#include <gtest/gtest.h>

#include <filesystem>

#include "integration/dispatch_support.hpp"
#include "models/json_io.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using testing_support::config_args;
using testing_support::err;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

json ok_value(const std::string& line) {
  auto parsed = json::parse(line);
  EXPECT_TRUE(parsed.contains("ok")) << line;
  return parsed["ok"];
}

class OtherVersionCommands : public testing_support::FourUserVault {
 protected:
  // Alice's machine and Bob's hold the same vault folder; both change Payments / dev before the
  // sync tool has run, which then keeps Alice's file and puts Bob's beside it.
  void SetUp() override {
    FourUserVault::SetUp();
    ASSERT_TRUE(call("store_config", json::parse(config_args("Payments", "dev", "jsonContent", R"({"a":1})")))
                    .starts_with("{\"ok\":"));
    // The whole folder, with the Payments / dev just stored, is copied to other/v, so both
    // machines start from the same vault and the same configuration file.
    fs::copy(dir.path(), other.path() / "v", fs::copy_options::recursive);
    // second_machine is a separate AppState, so unlocking the copy leaves the session used by
    // call() untouched.
    const auto theirs = testing_support::call(
        second_machine, "unlock_vault",
        {{"vaultPath", (other.path() / "v").string()}, {"username", "alice"}, {"passphrase", "pa"}});
    ASSERT_TRUE(theirs.starts_with("{\"ok\":")) << theirs;
    // The second machine writes two properties. The version list later reports this as
    // property_count 2, which tells it apart from the main file.
    ASSERT_TRUE(
        testing_support::call(second_machine, "update_config_raw",
                              json::parse(config_args("Payments", "dev", "jsonContent", R"({"b":2,"c":3})")))
            .starts_with("{\"ok\":"));
    // The first machine's edit must come after the copy. Otherwise both config.enc files would be
    // the same and the conflict copy would hold no other content.
    ASSERT_TRUE(
        call("update_config_raw", json::parse(config_args("Payments", "dev", "jsonContent", R"({"a":9})")))
            .starts_with("{\"ok\":"));
    // This copy sits under the sync-conflict name beside the main config.enc, in the lower-case
    // payments folder the vault uses for project Payments.
    fs::copy_file(other.path() / "v/.vault/configs/payments/dev/config.enc", conflict_copy());
    // The id is taken from the reply rather than worked out. Index 0 is the only entry, as the
    // first test checks.
    id = ok_value(call("get_config", json::parse(config_args("Payments", "dev"))))["other_versions"][0]["id"];
  }
  fs::path conflict_copy() const {
    return dir.path() / ".vault/configs/payments/dev/config.sync-conflict-20261216-030540-HICI6EZ.enc";
  }
  // The project is given in lower case. Lookups accept it, and refusal messages repeat it as given
  // ("payments").
  json resolve(const std::string& version, bool keep) {
    return {{"project", "payments"}, {"environment", "dev"}, {"id", version}, {"keep", keep}};
  }

  // The second machine's copy of the vault lives at other/v inside this folder.
  testing_support::TempFolder other;
  commands::AppState second_machine;
  // This is the 32-character id that get_config gives for the conflict copy; set-up fills it in.
  std::string id;
};

// Both the main file and the conflict copy report this same time, so only the id tells them apart.
const std::string kTime = "2031-03-01T09:30:12.345678+00:00";

TEST_F(OtherVersionCommands, GetConfigListsTheVersionAndReadsIt) {
  ASSERT_EQ(id.size(), 32u);
  // The one listed version carries b and c, hence property_count 2.
  const std::string versions =
      R"([{"id":")" + id + R"(","updated_at":")" + kTime + R"(","property_count":2}])";
  // The first call uses "payments" / "DEV" and is answered with the stored names. A version id
  // reads that version's data and still lists the versions. The main file's name "config.enc" is
  // not an id, and a number is refused as the wrong type.
  run({
      {"get_config", config_args("payments", "DEV"),
       R"({"ok":{"project":"Payments","environment":"dev","data":{"a":9},"flattened":{"a":9},"property_count":1,)"
       R"("updated_at":")" +
           kTime + R"(","other_versions":)" + versions + "}}"},
      {"get_config", R"({"project":"Payments","environment":"dev","version":")" + id + R"("})",
       R"({"ok":{"project":"Payments","environment":"dev","data":{"b":2,"c":3},"flattened":{"b":2,"c":3},)"
       R"("property_count":2,"updated_at":")" +
           kTime + R"(","other_versions":)" + versions + "}}"},
      {"get_config", R"({"project":"Payments","environment":"dev","version":"config.enc"})",
       err("No other version of Payments / dev has this id: it may have been kept, discarded or changed "
           "since. "
           "Refresh to see the versions there are; nothing was changed.")},
      {"get_config", R"({"project":"Payments","environment":"dev","version":7})",
       err("invalid args `version` for command `get_config`: invalid type: integer `7`, expected a string")},
  });
  // Viewing reads only.
  EXPECT_TRUE(fs::exists(conflict_copy()));
  // get_session reports the count of other versions as a plain number, not as a list.
  const auto session = ok_value(call("get_session", json::object()));
  EXPECT_EQ(session["projects"][0]["environments"][0]["other_versions"], 1);
  // The count is in the reply only: no copy stores it.
  sign_in("alice");
  const auto unlocked =
      ok_value(call("unlock_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}}));
  // The unlock reply has no other_versions member, so the count appears only in replies built by
  // get_session.
  EXPECT_FALSE(unlocked["projects"][0]["environments"][0].contains("other_versions"));
}

TEST_F(OtherVersionCommands, KeepMakesTheVersionTheConfiguration) {
  // Keeping replaces the main data with {"b":2,"c":3}, removes the conflict file and leaves no
  // other versions.
  const auto kept = ok_value(call("resolve_version", resolve(id, true)));
  EXPECT_EQ(kept["data"], (json{{"b", 2}, {"c", 3}}));
  EXPECT_EQ(kept["property_count"], 2);
  EXPECT_EQ(kept["other_versions"], json::array());
  EXPECT_FALSE(fs::exists(conflict_copy()));
  EXPECT_EQ(ok_value(call("get_config", json::parse(config_args("Payments", "dev"))))["data"], kept["data"]);
  const auto session = ok_value(call("get_session", json::object()));
  // The session's property count follows the kept data: b and c make 2.
  EXPECT_EQ(session["projects"][0]["environments"][0]["property_count"], 2);
  EXPECT_EQ(session["projects"][0]["environments"][0]["other_versions"], 0);
}

TEST_F(OtherVersionCommands, DiscardRemovesTheVersionOnly) {
  // An editor may resolve. Discarding leaves the main data {"a":9} as it was.
  sign_in("eddie");
  const auto discarded = ok_value(call("resolve_version", resolve(id, false)));
  EXPECT_EQ(discarded["data"], (json{{"a", 9}}));
  EXPECT_EQ(discarded["other_versions"], json::array());
  EXPECT_FALSE(fs::exists(conflict_copy()));
}

TEST_F(OtherVersionCommands, RefusalsChangeNothing) {
  const std::string unknown =
      "No other version of payments / dev has this id: it may have been kept, discarded or changed since. "
      "Refresh to see the versions there are; nothing was changed.";
  // An unknown id that is well-formed hex and an empty id get the same answer. A string "true" for
  // keep and a missing keep fail argument checks first.
  run({
      {"resolve_version", resolve("0123456789abcdef0123456789abcdef", true).dump(), err(unknown)},
      {"resolve_version", resolve("", false).dump(), err(unknown)},
      {"resolve_version", R"({"project":"payments","environment":"dev","id":")" + id + R"(","keep":"true"})",
       err("invalid args `keep` for command `resolve_version`: invalid type: string \"true\", expected a "
           "boolean")},
      {"resolve_version", R"({"project":"payments","environment":"dev","id":")" + id + R"("})",
       err("invalid args `keep` for command `resolve_version`: command resolve_version missing required key "
           "keep")},
  });
  // Viewer and developer are refused for both keep and discard, each with its role's message.
  for (const auto& [name, text] : {std::pair{"vera", "Access denied: Viewer role cannot update configs"},
                                   {"dev", "Access denied: Developer role cannot update configs"}}) {
    sign_in(name);
    for (bool keep : {true, false}) {
      EXPECT_EQ(call("resolve_version", resolve(id, keep)), err(text));
    }
  }
  call("lock_vault", json::object());
  EXPECT_EQ(call("resolve_version", resolve(id, true)), err("Access denied: Vault is locked"));
  // No refusal touched the conflict file or the main data; alice's get_config still reads {"a":9}.
  EXPECT_TRUE(fs::exists(conflict_copy()));
  sign_in("alice");
  EXPECT_EQ(ok_value(call("get_config", json::parse(config_args("Payments", "dev"))))["data"],
            (json{{"a", 9}}));
}

TEST_F(OtherVersionCommands, AResolveAfterATeammatesEditIsRefusedAndOneOverTheLatestGoesThrough) {
  const std::string stale =
      "This configuration was changed by someone else since you opened it. Refresh to see the change; your "
      "text is kept.";
  // Every reading of the clock is a millisecond later, so each save has a time of its own.
  models::ScopedClock later{[now = testing_support::fixed_time()]() mutable { return now += 1ms; }};
  const json loaded = json::parse(config_args("Payments", "dev"));
  // This updated_at is the one alice saw before eddie's edit.
  const auto shown = ok_value(call("get_config", loaded))["updated_at"];
  sign_in("eddie");
  // Under the advancing clock, eddie's edit gives the configuration a newer updated_at than the
  // one shown.
  ASSERT_TRUE(call("update_property", {{"project", "Payments"},
                                       {"environment", "dev"},
                                       {"propertyKey", "a"},
                                       {"newValue", R"("rotated")"}})
                  .starts_with("{\"ok\":"));
  sign_in("alice");
  const auto before = testing_support::snapshot(dir.path());
  // A stale expectedUpdatedAt refuses keep and discard alike.
  for (bool keep : {true, false}) {
    auto args = resolve(id, keep);
    args["expectedUpdatedAt"] = shown;
    EXPECT_EQ(call("resolve_version", args), err(stale)) << keep;
  }
  auto args = resolve(id, true);
  args["expectedUpdatedAt"] = 5;
  EXPECT_EQ(call("resolve_version", args),
            err("invalid args `expectedUpdatedAt` for command `resolve_version`: invalid type: integer `5`, "
                "expected a string"));
  // The folder snapshot is unchanged, so none of the three refused calls wrote anything.
  EXPECT_EQ(testing_support::snapshot(dir.path()), before);
  EXPECT_EQ(ok_value(call("get_config", loaded))["data"], (json{{"a", "rotated"}}));

  // With the current updated_at the keep goes through and replaces eddie's {"a":"rotated"} with
  // the version's data.
  args["expectedUpdatedAt"] = ok_value(call("get_config", loaded))["updated_at"];
  EXPECT_EQ(ok_value(call("resolve_version", args))["data"], (json{{"b", 2}, {"c", 3}}));
  EXPECT_FALSE(fs::exists(conflict_copy()));
}

TEST_F(OtherVersionCommands, DeletingTheEnvironmentDeletesItsVersions) {
  ASSERT_TRUE(
      call("delete_environment", json::parse(config_args("Payments", "dev"))).starts_with("{\"ok\":"));
  // Deleting the environment removes its whole folder, the conflict copy included.
  EXPECT_FALSE(fs::exists(conflict_copy().parent_path()));
}

}  // namespace
}  // namespace tavrenok
