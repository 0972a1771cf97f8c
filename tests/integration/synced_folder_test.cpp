// A team's vault folder on two machines, kept in step by a file-sync tool: each machine is a folder
// of its own, and each member works in a window (a session) on their machine's folder. What one
// member does reaches the other only through sync().

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "integration/dispatch_support.hpp"
#include "support/sync_tool.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using testing_support::call;
using testing_support::err;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Exact text the commands return for a write to a configuration that is no longer in the vault.
constexpr const char* kRemoved =
    "This configuration was removed or renamed by another user. Refresh to see the vault as it is; nothing "
    "was written.";

// Every entry below `root`, with the content of each file.
std::map<std::string, std::string> tree_of(const std::string& root) {
  // Folders map to an empty string, so comparing two trees also catches folders added or removed.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string content;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    tree.emplace(fs::relative(entry.path(), root).string(), std::move(content));
  }
  return tree;
}

bool has(const json& list, const std::string& item) {
  return std::find(list.begin(), list.end(), json(item)) != list.end();
}

// Compares instants rather than text, so two spellings of the same time are equal.
models::Timestamp time_of(const json& text) { return models::parse_rfc3339(text.get<std::string>()).value(); }

// The list without the projects' creation times: each member's copy has its own.
json without_creation(json projects) {
  for (auto& project : projects) project.erase("created_at");
  return projects;
}

// A reply without "ok" records a failure but yields a null value instead of stopping, so the rest
// of the test still runs.
json ok_value(const std::string& line) {
  const auto reply = json::parse(line);
  EXPECT_TRUE(reply.contains("ok")) << line;
  return reply.value("ok", json());
}

// Leaves out jsonContent when no text is given, so the same helper builds arguments for get_config
// and delete_environment.
json config(const std::string& project, const std::string& environment, const std::string& text = {}) {
  json args = {{"project", project}, {"environment", environment}};
  if (!text.empty()) args["jsonContent"] = text;
  return args;
}

// Machine A holds Alice's window, machine B her teammates'.
class SyncedFolder : public ::testing::Test {
 protected:
  // Alice creates the vault on machine A only; machine B receives it at the first sync.
  void SetUp() override {
    fs::create_directories(a());
    fs::create_directories(b());
    ok_value(call(alice, "init_vault", {{"vaultPath", a()}, {"username", "alice"}, {"passphrase", "pa"}}));
  }
  std::string a() const { return dir / "a"; }
  std::string b() const { return dir / "b"; }
  // Each member's passphrase is "p" followed by the name, which the tests reuse for unlocking (bob
  // unlocks with "pbob").
  void add(const std::string& name, const std::string& role) {
    ok_value(call(alice, "add_user", {{"username", name}, {"role", role}, {"newPassphrase", "p" + name}}));
  }
  json unlock(commands::AppState& state, const std::string& folder, const std::string& name,
              const std::string& passphrase) {
    return ok_value(
        call(state, "unlock_vault", {{"vaultPath", folder}, {"username", name}, {"passphrase", passphrase}}));
  }
  // Usernames in the order list_users returns them.
  json names(commands::AppState& state) {
    json listed = json::array();
    const json reply = ok_value(call(state, "list_users", json::object()));
    for (const auto& user : reply["users"]) {
      listed.push_back(user["username"]);
    }
    return listed;
  }
  // The project list as this window's session holds it.
  json projects(commands::AppState& state) {
    return ok_value(call(state, "get_session", json::object()))["projects"];
  }

  testing_support::TempFolder dir;
  // Built without a style; AClockSetAheadDoesNotUndoARemoval expects SyncConflict-style conflict
  // names without calling set_style.
  testing_support::SyncedFolders machines{dir.path() / "a", dir.path() / "b"};
  // Every reading of the clock is a millisecond later, so each save has a time of its own; `ahead`
  // sets the clock of the machine that acts next.
  models::Timestamp now = testing_support::fixed_time();
  std::chrono::nanoseconds ahead{0};
  // Each read moves now on by one millisecond and then adds ahead; for example, with ahead set to
  // a day, the third read gives the fixed time plus 3 ms plus a day. Because now itself never
  // takes the day, later reads fall back once ahead is cleared. Declared after now and ahead,
  // which the lambda uses.
  models::ScopedClock clock{[this] { return (now += 1ms) + ahead; }};
  // One window per member; each AppState holds that member's session only.
  commands::AppState alice;
  commands::AppState bob;
  commands::AppState carol;
};

TEST_F(SyncedFolder, MembersAddedBeforeTheConfigurationsSeeUseAndManageThem) {
  add("bob", "editor");
  add("carol", "admin");
  ok_value(call(alice, "store_config", config("Web", "production", R"({"db":{"host":"h","port":1}})")));
  ok_value(call(alice, "store_config", config("Payments", "dev", R"({"key":"k"})")));
  machines.sync();

  // Bob opens the synced copy on B; his list must match Alice's except for creation times.
  unlock(bob, b(), "bob", "pbob");
  EXPECT_EQ(without_creation(projects(bob)), without_creation(projects(alice)));
  ASSERT_EQ(projects(bob).size(), 2u);
  // The Web entry holds two leaves under db, and Payments holds one, so a count of 2 shows that
  // nested keys are counted leaf by leaf.
  EXPECT_EQ(projects(bob)[0]["environments"][0]["property_count"], 2);
  // "host" is a nested key, found only in Web.
  const auto found = ok_value(call(bob, "search_configs", {{"query", "host"}}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["project"], "Web");
  EXPECT_EQ(
      ok_value(call(bob, "update_config_raw", config("Web", "production", R"({"db":"moved"})")))["data"],
      (json{{"db", "moved"}}));

  // Carol, an admin on B, renames and deletes; Alice sees both changes after the next sync.
  unlock(carol, b(), "carol", "pcarol");
  ok_value(call(carol, "rename_project", {{"oldName", "Payments"}, {"newName", "Billing"}}));
  ok_value(call(carol, "delete_environment", config("Web", "production")));
  machines.sync();
  const auto left = projects(alice);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["name"], "Billing");  // the rename sealed the entries again under the new name
  EXPECT_EQ(ok_value(call(alice, "get_config", config("Billing", "dev")))["data"], (json{{"key", "k"}}));
}

// Alice's list must report Bob's edit: the property count, the entry's updated time and the stored
// time B lists.
TEST_F(SyncedFolder, CountsAndTimesAreTheEntrysAfterATeammatesEdit) {
  add("bob", "editor");
  ok_value(call(alice, "store_config", config("App", "prod", R"({"a":1})")));
  machines.sync();
  unlock(bob, b(), "bob", "pbob");
  const auto saved =
      ok_value(call(bob, "update_config_raw", config("App", "prod", R"({"a":1,"b":2,"c":3})")));
  machines.sync();
  const auto stored_at = projects(bob)[0]["environments"][0]["stored_at"];

  // The first pass uses Alice's session as it was opened, and the second uses a fresh unlock; both
  // must show the entry as synced.
  for (int unlocked = 0; unlocked < 2; ++unlocked) {
    const auto listed = projects(alice);
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    const auto environment = listed[0]["environments"][0];
    EXPECT_EQ(environment["property_count"], 3) << unlocked;
    EXPECT_EQ(time_of(environment["updated_at"]), time_of(saved["updated_at"])) << unlocked;
    EXPECT_EQ(environment["stored_at"], stored_at) << unlocked;
    unlock(alice, a(), "alice", "pa");
  }
}

// For each conflict style, Alice stores a different new project on each machine; the sync then
// leaves a conflict copy of her manifest, and both of her windows must still list both projects
// and accept writes.
TEST_F(SyncedFolder, TheSameUserStoresANewProjectOnEachMachine) {
  for (auto style : {testing_support::ConflictStyle::SyncConflict, testing_support::ConflictStyle::OwnersCopy,
                     testing_support::ConflictStyle::ConflictedCopy}) {
    SCOPED_TRACE(static_cast<int>(style));
    machines.set_style(style);
    // Brings B level with A before the second window unlocks there, so each round starts from
    // equal folders.
    machines.sync();
    commands::AppState alice_on_b;
    unlock(alice_on_b, b(), "alice", "pa");
    // Project names carry the style number, so each round adds projects of its own.
    const std::string first = "First" + std::to_string(static_cast<int>(style));
    const std::string second = "Second" + std::to_string(static_cast<int>(style));
    ok_value(call(alice, "store_config", config(first, "prod", R"({"on":"a"})")));
    ok_value(call(alice_on_b, "store_config", config(second, "prod", R"({"on":"b"})")));
    machines.sync();  // both copies of Alice's manifest changed: one of them is now a conflict copy
    EXPECT_TRUE(
        fs::exists(fs::path(b()) / ".vault" / testing_support::conflict_name("manifest_alice.enc", style)));

    for (auto* state : {&alice, &alice_on_b}) {
      json names = json::array();
      for (const auto& project : projects(*state)) names.push_back(project["name"]);
      EXPECT_TRUE(has(names, first) && has(names, second)) << names.dump();
      ok_value(call(*state, "store_config", config(second, "prod", R"({"again":true})")));
      EXPECT_EQ(ok_value(call(*state, "get_config", config(second, "prod")))["data"],
                (json{{"again", true}}));
    }
  }
}

// Bob's session still lists Web and Payments. Each write to them is refused with kRemoved, and B's
// files stay exactly as they were.
TEST_F(SyncedFolder, AWriteToWhatATeammateRemovedOrRenamedIsRefusedAndRecreatesNothing) {
  add("bob", "editor");
  ok_value(call(alice, "store_config", config("Web", "production", R"({"a":1})")));
  ok_value(call(alice, "store_config", config("Payments", "dev", R"({"a":1})")));
  machines.sync();
  unlock(bob, b(), "bob", "pbob");
  ok_value(call(alice, "delete_environment", config("Web", "production")));
  ok_value(call(alice, "rename_project", {{"oldName", "Payments"}, {"newName", "Billing"}}));
  machines.sync();

  const auto before = tree_of(b());
  for (const auto& [project, environment] : {std::pair{"Web", "production"}, {"Payments", "dev"}}) {
    EXPECT_EQ(call(bob, "update_config_raw", config(project, environment, R"({"a":2})")), err(kRemoved));
    EXPECT_EQ(
        call(bob, "update_property",
             {{"project", project}, {"environment", environment}, {"propertyKey", "a"}, {"newValue", "3"}}),
        err(kRemoved));
  }
  EXPECT_EQ(tree_of(b()), before);
  machines.sync();
  // Configuration folders are stored under lowercased project names, so these paths would hold
  // anything brought back.
  EXPECT_FALSE(fs::exists(fs::path(a()) / ".vault/configs/web"));
  EXPECT_FALSE(fs::exists(fs::path(a()) / ".vault/configs/payments"));

  // Reading the session again shows the vault as it now is.
  const auto refreshed = projects(bob);
  ASSERT_EQ(refreshed.size(), 1u);
  EXPECT_EQ(refreshed[0]["name"], "Billing");
  ok_value(call(bob, "update_config_raw", config("Billing", "dev", R"({"a":2})")));
  // An admin still stores a removed configuration again on purpose.
  ok_value(call(alice, "store_config", config("Web", "production", R"({"a":9})")));
  EXPECT_EQ(ok_value(call(alice, "get_config", config("Web", "production")))["data"], (json{{"a", 9}}));
}

// Carol's list still holds app/prod after it was moved aside on A. Her write to another project
// must neither restore prod nor keep the moved-aside folder on B.
TEST_F(SyncedFolder, AnEnvironmentAnotherAdminMovedAsideIsNotBroughtBack) {
  add("carol", "admin");
  ok_value(call(alice, "store_config", config("App", "prod", R"({"a":1})")));
  ok_value(call(alice, "store_config", config("App", "dev", R"({"a":1})")));
  machines.sync();
  unlock(carol, b(), "carol", "pcarol");
  // What a removal of Alice's leaves when deleting the folder it moved aside failed at its end.
  const fs::path app = fs::path(a()) / ".vault/configs/app";
  fs::rename(app / "prod", app / "..rm-prod");
  machines.sync();
  ok_value(call(carol, "store_config", config("Other", "prod", R"({"a":1})")));  // her list still holds both
  // B holds neither the original folder nor the moved-aside one.
  EXPECT_FALSE(fs::exists(fs::path(b()) / ".vault/configs/app/prod"));
  EXPECT_FALSE(fs::exists(fs::path(b()) / ".vault/configs/app/..rm-prod"));
}

// Bob's changed manifest returns through sync, but he stays out: his open session, a fresh unlock
// on either machine and Alice's user list all treat him as removed.
TEST_F(SyncedFolder, ARemovedUserWhoseCopyComesBackStaysRemoved) {
  add("bob", "editor");
  ok_value(call(alice, "store_config", config("App", "prod", R"({"a":1})")));
  machines.sync();
  unlock(bob, b(), "bob", "pbob");
  ok_value(call(alice, "remove_user", {{"username", "bob"}}));
  ok_value(call(bob, "update_config_raw", config("App", "prod", R"({"a":"offline"})")));  // B is offline
  machines.sync();  // his changed copy beats its removal
  ASSERT_TRUE(fs::exists(fs::path(a()) / ".vault/manifest_bob.enc"));

  EXPECT_EQ(call(bob, "update_config_raw", config("App", "prod", R"({"a":2})")), err("User not found: bob"));
  for (const auto& folder : {a(), b()}) {
    commands::AppState again;
    EXPECT_EQ(
        call(again, "unlock_vault", {{"vaultPath", folder}, {"username", "bob"}, {"passphrase", "pbob"}}),
        err("User not found: bob"));
  }
  // Only alice is listed, even though Bob's manifest file exists again.
  EXPECT_EQ(names(alice), (json{"alice"}));
  // Added again on purpose, he is a member once more, with his new passphrase.
  ok_value(call(alice, "add_user", {{"username", "bob"}, {"role", "viewer"}, {"newPassphrase", "new bob"}}));
  EXPECT_EQ(unlock(bob, a(), "bob", "new bob")["user"]["role"], "viewer");
}

// A name added on A is known on B after sync: adding it again is refused whatever its case (the
// error keeps "Tom" as typed), and Tom can unlock on B with his role.
TEST_F(SyncedFolder, AUserAnotherAdminAddedIsListedAndCannotBeAddedOver) {
  add("carol", "admin");
  machines.sync();
  unlock(carol, b(), "carol", "pcarol");
  add("tom", "editor");
  machines.sync();

  EXPECT_EQ(call(carol, "add_user", {{"username", "Tom"}, {"role", "admin"}, {"newPassphrase", "other"}}),
            err("User already exists: Tom"));
  commands::AppState tom;
  EXPECT_EQ(unlock(tom, b(), "tom", "ptom")["user"]["role"], "editor");
  EXPECT_EQ(names(carol), names(alice));
  EXPECT_EQ(names(carol), (json{"alice", "carol", "tom"}));
  ok_value(call(carol, "remove_user", {{"username", "tom"}}));
  machines.sync();
  EXPECT_EQ(names(alice), (json{"alice", "carol"}));
  EXPECT_EQ(call(tom, "update_config_raw", config("App", "prod", "{}")), err("User not found: tom"));
}

// Each round removes one user on A and adds another on B, which makes the members record conflict;
// both changes must hold in both admins' views, and the next writes must remove the conflict copy.
TEST_F(SyncedFolder, ARemovalOnOneMachineAndAnAdditionOnTheOtherBothHoldAfterAConflict) {
  for (auto style : {testing_support::ConflictStyle::SyncConflict, testing_support::ConflictStyle::OwnersCopy,
                     testing_support::ConflictStyle::ConflictedCopy}) {
    SCOPED_TRACE(static_cast<int>(style));
    machines.set_style(style);
    const std::string gone = "gone" + std::to_string(static_cast<int>(style));
    const std::string added = "added" + std::to_string(static_cast<int>(style));
    add(gone, "editor");
    // SyncConflict comes first in the list, so carol is added only in the first round and kept for
    // the later ones.
    if (style == testing_support::ConflictStyle::SyncConflict) add("carol", "admin");
    machines.sync();
    unlock(carol, b(), "carol", "pcarol");
    ok_value(call(alice, "remove_user", {{"username", gone}}));
    ok_value(call(carol, "add_user", {{"username", added}, {"role", "viewer"}, {"newPassphrase", "p"}}));
    machines.sync();
    // The conflict copy of the members record, named in this round's style.
    const auto copy = fs::path(a()) / ".vault" / testing_support::conflict_name("members.enc", style);
    ASSERT_TRUE(fs::exists(copy));

    for (auto* admin : {&alice, &carol}) {
      const auto listed = names(*admin);
      EXPECT_FALSE(has(listed, gone)) << listed.dump();
      EXPECT_TRUE(has(listed, added)) << listed.dump();
    }
    commands::AppState removed;
    EXPECT_EQ(
        call(removed, "unlock_vault", {{"vaultPath", b()}, {"username", gone}, {"passphrase", "p" + gone}}),
        err("User not found: " + gone));
    // The next change writes the merged record and takes the conflict copy away.
    ok_value(call(alice, "store_config", config("App", "prod", R"({"a":1})")));
    ok_value(
        call(alice, "add_user", {{"username", "x" + added}, {"role", "viewer"}, {"newPassphrase", "p"}}));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(has(names(alice), gone));
    // Levels the folders so the next round starts without conflicts.
    machines.sync();
  }
}

// Reads the whole file in binary mode, so it can be written back unchanged later.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Users listed with their roles.
json roles(const json& list_reply) {
  json listed = json::object();
  for (const auto& user : list_reply["users"]) listed[user["username"].get<std::string>()] = user["role"];
  return listed;
}

// Alice's clock runs a day fast when she adds eve and frank. Bob's removal of eve, made with the
// correct time, must still hold after the conflicting records merge.
TEST_F(SyncedFolder, AClockSetAheadDoesNotUndoARemoval) {
  add("bob", "admin");
  machines.sync();
  unlock(bob, b(), "bob", "pbob");
  ahead = std::chrono::hours(24);  // Alice's machine is a day fast
  add("eve", "admin");
  ahead = {};
  machines.sync();
  // Eve's manifest from before her removal, kept to put back later.
  const std::string eves_copy = read_file(fs::path(b()) / ".vault/manifest_eve.enc");
  ok_value(call(bob, "remove_user", {{"username", "eve"}}));
  ahead = std::chrono::hours(24);
  add("frank", "viewer");  // offline: both records changed
  ahead = {};
  machines.sync();
  ASSERT_TRUE(fs::exists(
      fs::path(a()) / ".vault" /
      testing_support::conflict_name("members.enc", testing_support::ConflictStyle::SyncConflict)));

  for (auto* admin : {&alice, &bob}) {
    EXPECT_EQ(roles(ok_value(call(*admin, "list_users", json::object()))),
              (json{{"alice", "admin"}, {"bob", "admin"}, {"frank", "viewer"}}));
  }
  // Putting her old manifest back does not let eve in, because the merged record does not list
  // her.
  std::ofstream(fs::path(a()) / ".vault/manifest_eve.enc", std::ios::binary) << eves_copy;
  commands::AppState eve;
  EXPECT_EQ(call(eve, "unlock_vault", {{"vaultPath", a()}, {"username", "eve"}, {"passphrase", "peve"}}),
            err("User not found: eve"));
  // The merged record, written by the next change, keeps her out.
  add("gina", "viewer");
  machines.sync();
  EXPECT_EQ(call(eve, "unlock_vault", {{"vaultPath", b()}, {"username", "eve"}, {"passphrase", "peve"}}),
            err("User not found: eve"));
}

// Bob is removed and added again as a viewer on A while Carol's session still lists him as an
// admin. The role in the record decides who the last admin is, and it decides what Bob's old
// manifest opens as.
TEST_F(SyncedFolder, ARoleTheRecordHoldsCountsForTheLastAdminRule) {
  add("bob", "admin");
  add("carol", "admin");
  machines.sync();
  unlock(carol, b(), "carol", "pcarol");
  // Bob's manifest from when he was an admin, put back after the changes.
  const std::string bobs_copy = read_file(fs::path(a()) / ".vault/manifest_bob.enc");
  ok_value(call(alice, "remove_user", {{"username", "bob"}}));
  add("bob", "viewer");
  machines.sync();

  // Carol's session listed Bob as an admin; the record holds him as a viewer.
  ok_value(call(carol, "remove_user", {{"username", "alice"}}));
  // Alice is gone and Bob is a viewer in the record, so Carol is the last admin.
  EXPECT_EQ(call(carol, "remove_user", {{"username", "carol"}}),
            err("Access denied: Cannot remove the last admin"));
  EXPECT_EQ(roles(ok_value(call(carol, "list_users", json::object()))),
            (json{{"bob", "viewer"}, {"carol", "admin"}}));
  machines.sync();
  // His copy from before, put back, opens as what the record holds.
  std::ofstream(fs::path(a()) / ".vault/manifest_bob.enc", std::ios::binary) << bobs_copy;
  EXPECT_EQ(unlock(bob, a(), "bob", "pbob")["user"]["role"], "viewer");
  EXPECT_EQ(call(bob, "remove_user", {{"username", "carol"}}),
            err("Access denied: Only Admin can manage users"));
}

// Tracing the cases: with no extra add, the counters are equal and the removal of bob, the name
// that sorts last, does not hold, so bob stays; when alice adds first, her removal of bob has the
// higher counter and fails, so bob stays; when bob adds first, his removal of alice fails, so
// alice stays.
TEST_F(SyncedFolder, TwoAdminsOfflineFromEachOtherWhoRemoveEachOtherLeaveOneOfThem) {
  struct Case {
    const char* first;  // who adds a user before the removal, taking a higher counter for it
    const char* stays;
  };
  // The removal with the higher counter does not hold; between equal counters, the removal of the
  // name that sorts last.
  const Case cases[] = {{"", "bob"}, {"alice", "bob"}, {"bob", "alice"}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // Each case uses folders of its own, apart from the fixture's vault.
    testing_support::TempFolder folders;
    fs::create_directories(folders.path() / "a");
    fs::create_directories(folders.path() / "b");
    testing_support::SyncedFolders pair{folders.path() / "a", folders.path() / "b"};
    const std::string on_a = folders.path() / "a";
    const std::string on_b = folders.path() / "b";
    commands::AppState first_admin;
    commands::AppState second_admin;
    ok_value(
        call(first_admin, "init_vault", {{"vaultPath", on_a}, {"username", "alice"}, {"passphrase", "pa"}}));
    ok_value(
        call(first_admin, "add_user", {{"username", "bob"}, {"role", "admin"}, {"newPassphrase", "pbob"}}));
    ok_value(call(first_admin, "add_user",
                  {{"username", "carol"}, {"role", "editor"}, {"newPassphrase", "pcarol"}}));
    pair.sync();
    unlock(second_admin, on_b, "bob", "pbob");
    // The round number keeps the extra user's name different in each case.
    const std::string extra = "x" + std::to_string(round++);
    if (std::string(c.first) == "alice") {
      ok_value(
          call(first_admin, "add_user", {{"username", extra}, {"role", "viewer"}, {"newPassphrase", "p"}}));
    }
    if (std::string(c.first) == "bob") {
      ok_value(
          call(second_admin, "add_user", {{"username", extra}, {"role", "viewer"}, {"newPassphrase", "p"}}));
    }
    ok_value(call(first_admin, "remove_user", {{"username", "bob"}}));
    ok_value(call(second_admin, "remove_user", {{"username", "alice"}}));
    pair.sync();

    const std::string stays = c.stays;
    const std::string gone = stays == "alice" ? "bob" : "alice";
    // Alice's passphrase is "pa"; every other user's is "p" followed by the name, as the add_user
    // calls set them.
    const auto passphrase = [](const std::string& name) { return name == "alice" ? "pa" : "p" + name; };
    // Both machines must agree after the sync: the admin who stays opens as an admin, and the one
    // who is gone is unknown.
    for (const auto& folder : {on_a, on_b}) {
      commands::AppState admin;
      EXPECT_EQ(unlock(admin, folder, stays, passphrase(stays))["user"]["role"], "admin");
      EXPECT_FALSE(roles(ok_value(call(admin, "list_users", json::object()))).contains(gone));
      commands::AppState removed;
      EXPECT_EQ(call(removed, "unlock_vault",
                     {{"vaultPath", folder}, {"username", gone}, {"passphrase", passphrase(gone)}}),
                err("User not found: " + gone));
    }
    // The admin who stays manages users again; the merged record keeps them.
    commands::AppState admin;
    // Bob, or alice, adds a user on A after the merge; a fresh unlock on B after the next sync
    // must still find the admin who stayed.
    unlock(admin, on_a, stays, passphrase(stays));
    ok_value(call(admin, "add_user", {{"username", "dora"}, {"role", "viewer"}, {"newPassphrase", "pdora"}}));
    pair.sync();
    commands::AppState again;
    EXPECT_EQ(unlock(again, on_b, stays, passphrase(stays))["user"]["role"], "admin");
  }
}

}  // namespace
}  // namespace tavrenok
