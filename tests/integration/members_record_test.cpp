// The members record against whatever anyone who can write the folder puts at its place: through
// the dispatcher, with one session per member.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "integration/dispatch_support.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "vault/vault.hpp"

namespace tavrenok {
namespace {

using nlohmann::json;
using testing_support::call;
using testing_support::err;
namespace fs = std::filesystem;

// The expected reply whenever something is at the record's place but does not open as a record
// under the vault key.
const std::string kDamaged =
    "IO error: the members record .vault/members.enc cannot be opened: it is damaged or is not a file the "
    "program wrote. Nothing was written; an admin can repair it from their own copy.";
// The expected reply when the record is absent, or holds fewer events than the member's own copy
// knows of.
const std::string kBehind =
    "IO error: the members record .vault/members.enc is missing or older than your copy: it was deleted or "
    "put back from before, or a sync tool has not finished bringing it in. Nothing was written; an admin can "
    "repair it from their own copy.";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// An error reply is recorded as a failure without stopping the test, and null JSON is returned so
// the test keeps going.
json ok_value(const std::string& line) {
  const auto reply = json::parse(line);
  EXPECT_TRUE(reply.contains("ok")) << line;
  return reply.value("ok", json());
}

json credentials(const std::string& folder, const std::string& name, const std::string& passphrase) {
  return {{"vaultPath", folder}, {"username", name}, {"passphrase", passphrase}};
}

// unlock_vault's arguments asking, or with false declining, to repair the members record first.
json repairing(const std::string& folder, const std::string& name, const std::string& passphrase,
               bool repair = true) {
  auto arguments = credentials(folder, name, passphrase);
  arguments["repairMembers"] = repair;
  return arguments;
}

// Alice and Bob are admins, Carol an editor; then Alice removes Bob, who keeps the copy he had.
class MembersRecordTest : public ::testing::Test {
 protected:
  // record_before is captured after carol is added but before bob's removal, so writing it back
  // restores a record in which bob is still an admin; bob_copy is his copy from the same moment.
  void SetUp() override {
    ok_value(call(alice, "init_vault", credentials(dir.str(), "alice", "pa")));
    add("bob", "admin");
    add("carol", "editor");
    bob_copy = read_file(vault / "manifest_bob.enc");
    record_before = read_file(vault / "members.enc");
    ok_value(call(alice, "remove_user", {{"username", "bob"}}));
  }
  void add(const std::string& name, const std::string& role) {
    ok_value(call(alice, "add_user", {{"username", name}, {"role", role}, {"newPassphrase", "p" + name}}));
  }
  // Each call uses a fresh AppState, so no session opened here carries over into later calls.
  std::string unlock(const std::string& name, const std::string& passphrase) {
    commands::AppState state;
    return call(state, "unlock_vault", credentials(dir.str(), name, passphrase));
  }
  json names(commands::AppState& state) {
    json listed = json::object();
    const json reply = ok_value(call(state, "list_users", json::object()));
    // The listing is turned into a username-to-role object, so comparisons do not depend on the
    // order list_users returns.
    for (const auto& user : reply["users"]) listed[user["username"].get<std::string>()] = user["role"];
    return listed;
  }

  testing_support::TempFolder dir;
  fs::path vault = dir.path() / ".vault";
  models::Timestamp now = testing_support::fixed_time();
  // Each read moves the clock forward by one millisecond, so successive writes get distinct,
  // rising times; a test can also shift now directly.
  models::ScopedClock clock{[this] { return now += std::chrono::milliseconds(1); }};
  commands::AppState alice;
  std::string bob_copy;
  std::string record_before;
};

// One way of spoiling the record. apply changes the file at record, given the saved older record,
// and text is the message every refused call must return.
struct Damage {
  const char* name;
  void (*apply)(const fs::path& record, const std::string& before);
  const std::string* text;
  // A record put back from before Bob's removal opens for the copies of that time, his and Carol's:
  // only Alice, whose copy is newer, notices.
  bool older_copies_notice = true;
  // A link at the record's name is not followed, and not removed either: that is done by hand.
  bool repaired = true;
};

// Each damage except the last two uses kDamaged; deleting the record and restoring an older one
// use kBehind.
const Damage kDamages[] = {
    {"truncated",
     [](const fs::path& record, const std::string&) { fs::resize_file(record, fs::file_size(record) / 2); },
     &kDamaged},
    {"emptied", [](const fs::path& record, const std::string&) { write_file(record, ""); }, &kDamaged},
    {"not sealed under the vault key",
     [](const fs::path& record, const std::string&) {
       // The record is sealed under a freshly generated key, so it is well formed but cannot be
       // opened with the vault's key.
       write_file(record, crypto::encrypt_with_key(R"({"events":[]})", *crypto::Key::generate()).value());
     },
     &kDamaged},
    {"a folder",
     [](const fs::path& record, const std::string&) {
       fs::remove(record);
       fs::create_directory(record);
     },
     &kDamaged},
    {"a link to a good record",
     [](const fs::path& record, const std::string&) {
       // The good record is moved out of .vault and a relative link takes its place, so following
       // the link would lead to valid contents.
       fs::rename(record, record.parent_path().parent_path() / "elsewhere.enc");
       fs::create_symlink("../elsewhere.enc", record);
     },
     &kDamaged, true, false},
    {"over the size bound",
     [](const fs::path& record, const std::string&) {
       // 256 << 20 is 268435456 bytes, so the file is resized to end one byte past that.
       fs::resize_file(record, (std::uintmax_t{256} << 20) + 1);
     },
     &kDamaged},
    {"deleted", [](const fs::path& record, const std::string&) { fs::remove(record); }, &kBehind},
    {"put back from before the removal",
     [](const fs::path& record, const std::string& before) { write_file(record, before); }, &kBehind, false},
};

// Each damage is applied to its own copy of the vault, so the cases do not affect one another.
// Every unlock and every change from an already open session is refused with the damage's message,
// and the folder stays byte for byte the same. Then, except for the link, alice's repair rebuilds
// a record from her copy.
TEST_F(MembersRecordTest, ARecordThatDoesNotOpenOrLagsBehindOpensNothingAndChangesNothing) {
  const std::string removed = "User not found: bob";
  for (const auto& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    testing_support::TempFolder other;
    fs::copy(dir.path(), other.path(), fs::copy_options::recursive);
    // A session opened before refuses every change.
    commands::AppState open;
    // This session is opened before the damage, so the refusals below cover an existing session
    // and not only unlock.
    ok_value(call(open, "unlock_vault", credentials(other.str(), "alice", "pa")));
    const fs::path other_vault = other.path() / ".vault";
    damage.apply(other_vault / "members.enc", record_before);
    // bob's copy from before his removal is written back, so he would be let in if his own copy
    // were trusted.
    write_file(other_vault / "manifest_bob.enc", bob_copy);
    const auto before = testing_support::snapshot(other.path());

    commands::AppState carol;
    const auto carols = call(carol, "unlock_vault", credentials(other.str(), "carol", "pcarol"));
    commands::AppState bob;
    const auto bobs = call(bob, "unlock_vault", credentials(other.str(), "bob", "pbob"));
    // After the older record is restored, only alice's newer copy notices the lag, so carol's and
    // bob's results are not checked in that case.
    if (damage.older_copies_notice) {
      EXPECT_EQ(carols, err(*damage.text));
      EXPECT_EQ(bobs, err(*damage.text));
    }
    commands::AppState admin;
    EXPECT_EQ(call(admin, "unlock_vault", credentials(other.str(), "alice", "pa")), err(*damage.text));
    // Declining the repair with false gives the same refusal as a plain unlock.
    EXPECT_EQ(call(admin, "unlock_vault", repairing(other.str(), "alice", "pa", false)), err(*damage.text));
    EXPECT_EQ(call(open, "add_user", {{"username", "dave"}, {"role", "viewer"}, {"newPassphrase", "pd"}}),
              err(*damage.text));
    EXPECT_EQ(call(open, "remove_user", {{"username", "carol"}}), err(*damage.text));
    EXPECT_EQ(
        call(open, "store_config", {{"project", "P"}, {"environment", "dev"}, {"jsonContent", R"({"a":1})"}}),
        err(*damage.text));
    EXPECT_EQ(call(open, "list_users", json::object()), err(*damage.text));
    // None of the refused calls wrote anything to the folder.
    EXPECT_EQ(testing_support::snapshot(other.path()), before);

    // For the link, the repair refuses to follow it and leaves it in place, so the folder is still
    // unchanged.
    if (!damage.repaired) {
      EXPECT_EQ(call(admin, "unlock_vault", repairing(other.str(), "alice", "pa")),
                err("IO error: " + (other_vault / "members.enc").string() +
                    " is a symbolic link, and links inside the vault are not followed"));
      EXPECT_EQ(testing_support::snapshot(other.path()), before);
      continue;
    }
    // The repair is the admin's, from their own copy: Bob stays out, even with his copy back.
    EXPECT_EQ(call(bob, "unlock_vault", repairing(other.str(), "carol", "pcarol")),
              err("Access denied: Only Admin can manage users"));
    EXPECT_EQ(testing_support::snapshot(other.path()), before);
    ok_value(call(admin, "unlock_vault", repairing(other.str(), "alice", "pa")));
    // The rebuilt record lists only what alice's copy lists, so bob is absent.
    EXPECT_EQ(names(admin), (json{{"alice", "admin"}, {"carol", "editor"}}));
    // bob's restored copy does not let him back in, whether or not he asks for a repair.
    EXPECT_EQ(call(bob, "unlock_vault", credentials(other.str(), "bob", "pbob")), err(removed));
    EXPECT_EQ(call(bob, "unlock_vault", repairing(other.str(), "bob", "pbob")), err(removed));
    EXPECT_EQ(
        ok_value(call(carol, "unlock_vault", credentials(other.str(), "carol", "pcarol")))["user"]["role"],
        "editor");
    // Once the record is repaired, the session opened before the damage can write again.
    ok_value(call(open, "add_user", {{"username", "dave"}, {"role", "viewer"}, {"newPassphrase", "pd"}}));
    // A second repair is refused because the record now opens.
    EXPECT_EQ(call(admin, "unlock_vault", repairing(other.str(), "alice", "pa")),
              err("Access denied: The members record opens and needs no repair"));
  }
}

// Two files sit beside members.enc under other names, one holding junk and one a record missing
// its first byte. Neither is read in its place: unlocking, bob's removal and adding dave all
// behave as if those files were absent.
TEST_F(MembersRecordTest, JunkBesideTheRecordIsPassedOver) {
  write_file(vault / "members.sync-conflict-20261216-030540-HICI6EZ.enc", "not a record");
  write_file(vault / "members (conflicted copy 2026-12-16 101010).enc", record_before.substr(1));
  EXPECT_EQ(ok_value(unlock("carol", "pcarol"))["user"]["role"], "editor");
  EXPECT_EQ(unlock("bob", "pbob"), err("User not found: bob"));
  add("dave", "viewer");
  EXPECT_EQ(names(alice), (json{{"alice", "admin"}, {"carol", "editor"}, {"dave", "viewer"}}));
}

TEST_F(MembersRecordTest, ARepairMakesTheAdminsListTheMembers) {
  // Another admin's addition that Alice's copy does not list yet is taken out by her repair, as is
  // every copy in the folder of a user she does not list.
  add("erin", "admin");
  commands::AppState erin;
  ok_value(call(erin, "unlock_vault", credentials(dir.str(), "erin", "perin")));
  // alice's copy is saved before erin adds frank and is written back afterwards, so her copy
  // misses that one addition.
  const std::string alices_copy = read_file(vault / "manifest_alice.enc");
  ok_value(call(erin, "add_user", {{"username", "frank"}, {"role", "viewer"}, {"newPassphrase", "pfrank"}}));
  write_file(vault / "manifest_alice.enc", alices_copy);
  write_file(vault / "manifest_bob.enc", bob_copy);
  // With the record deleted, alice's plain unlock reports it as behind, and only a repair can
  // restore it.
  fs::remove(vault / "members.enc");

  commands::AppState admin;
  EXPECT_EQ(call(admin, "unlock_vault", credentials(dir.str(), "alice", "pa")), err(kBehind));
  // The username "Alice", with a capital, still matches alice.
  ok_value(call(admin, "unlock_vault", repairing(dir.str(), "Alice", "pa")));
  EXPECT_EQ(names(admin), (json{{"alice", "admin"}, {"carol", "editor"}, {"erin", "admin"}}));
  for (const auto& [name, passphrase] : {std::pair{"frank", "pfrank"}, {"bob", "pbob"}}) {
    EXPECT_EQ(unlock(name, passphrase), err(std::string("User not found: ") + name));
  }
  EXPECT_EQ(ok_value(unlock("erin", "perin"))["user"]["role"], "admin");
  // Even with a repair requested, the passphrase and the username are still checked.
  EXPECT_EQ(call(admin, "unlock_vault", repairing(dir.str(), "alice", "wrong")), err("Invalid passphrase"));
  EXPECT_EQ(call(admin, "unlock_vault", repairing(dir.str(), "nobody", "pa")), err("User not found: nobody"));
}

// Without a shared key there is no record to repair; the refusal writes nothing.
TEST(MembersRecord, AVaultWithoutASharedKeyHasNoRecordToRepair) {
  testing_support::TempFolder dir;
  commands::AppState state;
  ok_value(call(state, "init_vault", credentials(dir.str(), "alice", "pa")));
  const vault::Vault vault(dir.str());
  auto copy = vault.load_manifest("alice", "pa");
  ASSERT_TRUE(copy) << copy.error().message();
  // Emptying vault_key and saving the copy turns this into a vault without a shared key.
  copy->vault_key.clear();
  ASSERT_TRUE(vault.save_manifest(*copy, {"alice", "pa"}));
  const auto before = testing_support::snapshot(dir.path());

  commands::AppState admin;
  EXPECT_EQ(call(admin, "unlock_vault", repairing(dir.str(), "alice", "pa")),
            err("Access denied: This vault keeps no members record"));
  // The refused repair leaves no session open.
  EXPECT_EQ(call(admin, "get_session", json::object()), err("Vault is locked"));
  EXPECT_EQ(testing_support::snapshot(dir.path()), before);
  // Unlocking without asking for a repair still works on this vault.
  EXPECT_EQ(ok_value(call(admin, "unlock_vault", repairing(dir.str(), "alice", "pa", false)))["user"]["role"],
            "admin");
}

// A role or passphrase the record holds is the member's, whatever their own old copy says.
TEST_F(MembersRecordTest, AnOldCopyPutBackOpensWithWhatTheRecordHolds) {
  struct Case {
    const char* passphrase;  // with which Bob is added again as viewer
    std::string old_copy_unlocks;
  };
  const Case cases[] = {
      {"pbob", ""},
      {"new bob", R"({"err":"Invalid passphrase"})"},
  };
  // In each case bob is added back as a viewer, his old admin copy overwrites his new one, and he
  // unlocks with his old passphrase. If the record holds that same passphrase he gets only viewer
  // rights; otherwise the old passphrase is rejected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passphrase);
    ok_value(
        call(alice, "add_user", {{"username", "bob"}, {"role", "viewer"}, {"newPassphrase", c.passphrase}}));
    write_file(vault / "manifest_bob.enc", bob_copy);  // says admin
    commands::AppState bob;
    const auto reply = call(bob, "unlock_vault", credentials(dir.str(), "bob", "pbob"));
    if (c.old_copy_unlocks.empty()) {
      EXPECT_EQ(ok_value(reply)["user"]["role"], "viewer");
      EXPECT_EQ(call(bob, "add_user", {{"username", "x"}, {"role", "admin"}, {"newPassphrase", "x"}}),
                err("Access denied: Only Admin can manage users"));
      EXPECT_EQ(call(bob, "list_users", json::object()), err("Access denied: Only Admin can list users"));
    } else {
      EXPECT_EQ(reply, c.old_copy_unlocks);
    }
    // Removing bob again restores the starting state for the next case.
    ok_value(call(alice, "remove_user", {{"username", "bob"}}));
  }
}

// A record of an earlier version orders its events by their times; every event written since is
// above them all, whatever its time.
TEST_F(MembersRecordTest, AnEarlierVersionsRecordStillReads) {
  // The test rebuilds a record in the older form: a plain list of timed events, with no counter in
  // alice's copy.
  auto opened = vault::Vault(dir.str()).load_manifest("alice", "pa");
  ASSERT_TRUE(opened);
  const auto key = crypto::Key::from_base64(opened->vault_key).value();
  // Each user entry is a copy of alice's listed entry with only the name and role changed, so its
  // other fields stay valid; if alice is not listed, the result is null JSON.
  const auto user = [&](const std::string& name, const std::string& role) {
    for (auto listed : opened->users) {
      if (listed.username == "alice") {
        listed.username = name;
        listed.role = models::role_from_json_word(role).value();
        return models::to_ordered_json(listed);
      }
    }
    return nlohmann::ordered_json();
  };
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  events.push_back({{"user", user("alice", "admin")}, {"removed", false}, {"at", "2031-03-01T09:00:00Z"}});
  events.push_back({{"user", user("carol", "editor")}, {"removed", false}, {"at", "2031-03-01T09:00:00Z"}});
  // Removed and, later, added again: the later time holds.
  events.push_back({{"user", user("gail", "viewer")}, {"removed", false}, {"at", "2031-03-01T11:00:00Z"}});
  // A removal event names the user only by username.
  events.push_back({{"user", "hank"}, {"removed", true}, {"at", "2031-03-01T12:00:00Z"}});
  const auto sealed_old = [&](const nlohmann::ordered_json& list) {
    nlohmann::ordered_json whole = nlohmann::ordered_json::object();
    whole["events"] = list;
    return crypto::encrypt_with_key(models::dump_compact(whole), key).value();
  };
  // older is a conflicting variant in which gail is removed and hank is added; it is written under
  // another name beside the record.
  auto older = events;
  older[2] = {{"user", "gail"}, {"removed", true}, {"at", "2031-03-01T10:00:00Z"}};
  older[3] = {{"user", user("hank", "viewer")}, {"removed", false}, {"at", "2031-03-01T11:00:00Z"}};
  write_file(vault / "members.enc", sealed_old(events));
  write_file(vault / "members.sync-conflict-20261216-030540-HICI6EZ.enc", sealed_old(older));
  // Alice's copy as that version wrote it, without a counter.
  models::VaultManifest copy = *opened;
  // A counter of 0 stands for a copy written without a counter.
  copy.members_counter = 0;
  ASSERT_TRUE(vault::Vault(dir.str()).save_manifest(copy, {"alice", "pa"}));

  commands::AppState admin;
  ok_value(call(admin, "unlock_vault", credentials(dir.str(), "alice", "pa")));
  // The list follows members.enc, with events ordered by time, and ignores the variant beside it:
  // gail is in, and hank, who was only ever removed, is out.
  EXPECT_EQ(names(admin), (json{{"alice", "admin"}, {"carol", "editor"}, {"gail", "viewer"}}));
  // A clock set back a day does not put the removal below the events of before.
  now -= std::chrono::hours(24);
  // The removal is stamped a day earlier than every older event and still takes effect.
  ok_value(call(admin, "remove_user", {{"username", "gail"}}));
  EXPECT_EQ(names(admin), (json{{"alice", "admin"}, {"carol", "editor"}}));
  // Writing the new record removes the conflicting file that sat beside it.
  EXPECT_FALSE(fs::exists(vault / "members.sync-conflict-20261216-030540-HICI6EZ.enc"));
}

}  // namespace
}  // namespace tavrenok
