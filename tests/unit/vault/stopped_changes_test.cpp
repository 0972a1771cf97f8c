// Every changing operation, in both vault forms, is stopped at each of its file steps in turn, the
// way a kill stops it: the process ends there and nothing is put back. Afterwards every user who
// can unlock is one the acting admin lists, a user being added either unlocks or can be added
// again, and a user being removed is either gone or still unlocks; and once the same operation has
// run again (minutes later, as far as its left-overs can tell), every listed configuration opens
// and no temporary entry is left; at every stop and after the run again, every member lists each
// project under an exact name and nothing damaged. Each operation also seals everything before its first file
// step, so that no key derivation stretches the time in which a stop leaves the vault half changed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

#include "crypto/envelope_internals.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/file_changes.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
namespace fs = std::filesystem;

constexpr Actor kAlice{"alice", kAdminPass};
constexpr int kStopped = 77;

struct Passphrases {
  std::string user;
  std::string passphrase;
};
const Passphrases kUsers[] = {{"alice", kAdminPass}, {"bob", "bob pass"}, {"carol", "carol pass"}};

using Operation = std::function<bool(const Vault&, OpenManifest&)>;

// What the operation does to one user's membership.
enum class Member { Unchanged, Adds, Removes };

struct Case {
  const char* name;
  Operation run;
  Member member = Member::Unchanged;
  const Passphrases* user = nullptr;  // the user added or removed
};

const Case kCases[] = {
    {"StoreNewProject",
     [](const Vault& v, OpenManifest& m) {
       return v.store_config({"New", "prod"}, json{{"n", 1}}, m, kAlice).ok();
     }},
    {"StoreListedConfiguration",
     [](const Vault& v, OpenManifest& m) {
       return v.store_config({"App", "prod"}, json{{"k", 2}}, m, kAlice).ok();
     }},
    {"EditConfiguration",
     [](const Vault& v, OpenManifest& m) {
       const ConfigEdit edit = [](models::ConfigEntry& e) -> Status<VaultError> {
         e.data["edited"] = true;
         return Unit{};
       };
       return v.edit_config({"App", "prod"}, edit, m, kAlice).ok();
     }},
    {"RenameProject",
     [](const Vault& v, OpenManifest& m) { return v.rename_project("App", "Web", m, kAlice).ok(); }},
    {"DeleteEnvironment",
     [](const Vault& v, OpenManifest& m) {
       return v.delete_environment({"App", "dev"}, m, kAlice).ok();
     }},
    {"DeleteLastEnvironment",
     [](const Vault& v, OpenManifest& m) {
       return v.delete_environment({"Other", "prod"}, m, kAlice).ok();
     }},
    {"AddUser",
     [](const Vault& v, OpenManifest& m) {
       return v.add_user("carol", models::Role::Viewer, "carol pass", m, kAlice).ok();
     },
     Member::Adds, &kUsers[2]},
    {"RemoveUser", [](const Vault& v, OpenManifest& m) { return v.remove_user("bob", m, kAlice).ok(); },
     Member::Removes, &kUsers[1]},
};

// Ends the process at its N-th file step, before the step is taken.
class StoppingFileSystem : public testing::SteppingFileSystem {
 public:
  explicit StoppingFileSystem(int stop_at) : stop_at_(stop_at) {}

 protected:
  void step() override {
    if (++steps_ == stop_at_) std::_Exit(kStopped);
  }

 private:
  int stop_at_;
  int steps_ = 0;
};

// Notes how many key derivations had run at each file step.
class CountingFileSystem : public testing::SteppingFileSystem {
 public:
  std::vector<std::uint64_t> derivations_at_step;

 protected:
  void step() override { derivations_at_step.push_back(crypto::detail::key_derivations_run()); }
};

// An operation, and whether the vault is in the per-user form.
using Param = std::tuple<Case, bool>;

class StoppedChangesTest : public ::testing::TestWithParam<Param> {
 protected:
  // Alice (admin) and Bob (viewer) with App/prod, App/dev and Other/prod.
  void SetUp() override {
    Vault vault(template_dir_ / "v");
    OpenManifest manifest = per_user() ? testing::create_per_user_vault(vault) : testing::create_vault(vault);
    for (auto [project, environment] : {std::pair{"App", "prod"}, {"App", "dev"}, {"Other", "prod"}}) {
      ASSERT_TRUE(vault.store_config({project, environment}, json{{"k", 1}}, manifest, kAlice));
    }
    ASSERT_TRUE(vault.add_user("bob", models::Role::Viewer, "bob pass", manifest, kAlice));
    // A sync tool's conflict copy beside App/prod: an other version of it.
    const std::string own = per_user() ? "config_alice" : "config";
    const std::string prod = vault.config_dir({"App", "prod"}) + "/";
    testing::write_file(prod + own + ".sync-conflict-20261216-030540-HICI6EZ.enc",
                        testing::read_file(prod + own + ".enc"));
    ASSERT_TRUE(testing::temporary_entries(template_dir_.str()).empty());
  }

  // A fresh copy of the prepared vault, with Alice's session opened on it.
  std::pair<Vault, OpenManifest> fresh_vault(const testing_support::TempFolder& dir) {
    fs::copy(template_dir_ / "v", dir / "v", fs::copy_options::recursive);
    Vault vault(dir / "v");
    auto manifest = vault.load_manifest("alice", kAdminPass);
    EXPECT_TRUE(manifest);
    return {vault, manifest ? std::move(*manifest) : OpenManifest{}};
  }

  const Case& operation() const { return std::get<0>(GetParam()); }
  bool per_user() const { return std::get<1>(GetParam()); }

  testing_support::TempFolder template_dir_;
};

void expect_every_user_who_can_unlock_is_listed(const Vault& vault, const std::string& when) {
  auto listed = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(listed) << when << ": " << listed.error().message();
  for (const auto& [user, passphrase] : kUsers) {
    if (!vault.load_manifest(user, passphrase)) continue;
    bool found = false;
    for (const auto& u : listed->users) found = found || u.username == user;
    EXPECT_TRUE(found) << when << ": " << user << " can unlock but is not listed";
  }
}

void expect_every_listed_configuration_opens(const Vault& vault, const std::string& when) {
  auto listed = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(listed) << when << ": " << listed.error().message();
  for (const auto& project : listed->projects) {
    for (const auto& environment : project.environments) {
      auto read = vault.get_config({project.name, environment.name}, *listed, {"alice", kAdminPass});
      EXPECT_TRUE(read) << when << ": " << project.name << "/" << environment.name << ": "
                        << read.error().message();
    }
  }
}

// Every member who unlocks lists each project under an exact name it was given, never under its
// folder's lower-cased one, and sees no configuration damaged: a rename that was stopped leaves the
// old name or the new. In the per-user form a rename seals only the renaming admin's files again, so
// another member lists a renamed project under its folder's name even once it is done.
void expect_exact_names_and_nothing_damaged(const Vault& vault, bool per_user, const std::string& when) {
  for (const auto& [user, passphrase] : kUsers) {
    if (per_user && user != "alice") continue;
    auto session = vault.load_manifest(user, passphrase);
    if (!session) continue;
    ASSERT_TRUE(vault.look_at_folder(*session, {user, passphrase})) << when;
    for (const auto& project : session->projects) {
      EXPECT_TRUE(project.name == "App" || project.name == "Web" || project.name == "Other" ||
                  project.name == "New")
          << when << ": " << user << " lists " << project.name;
    }
    EXPECT_TRUE(session->look.damaged.empty())
        << when << ": " << user << " sees " << *session->look.damaged.begin();
  }
}

// The copy beside App/prod stays an other version of it at every stop: a rename seals it again
// under the new name before the configuration, and both before the folder moves.
void expect_the_other_version_is_counted(const Vault& vault, const std::string& when) {
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session) << when;
  ASSERT_TRUE(vault.look_at_folder(*session, kAlice)) << when;
  std::size_t versions = 0;
  for (const auto& [folder, count] : session->look.other_versions) versions += count;
  EXPECT_EQ(versions, 1u) << when;
}

bool alice_lists(const Vault& vault, const std::string& user) {
  auto listed = vault.load_manifest("alice", kAdminPass);
  EXPECT_TRUE(listed);
  return listed && std::any_of(listed->users.begin(), listed->users.end(),
                               [&](const models::User& u) { return u.username == user; });
}

// On a copy of the stopped vault, so that the rest of the test sees it as the stop left it: the
// added user either unlocks or can be added again (and then unlocks); the removed user either
// unlocks and is listed, or is no member at all, once the next change has cleared the stop's
// left-overs (a copy moved aside for a removal that never finished is put back).
void expect_the_member_is_whole(const Case& operation, const fs::path& stopped, const std::string& when) {
  if (operation.member == Member::Unchanged) return;
  testing_support::TempFolder dir;
  fs::copy(stopped, dir / "v", fs::copy_options::recursive);
  // This process names its temporary files as the child forked from it did: aged, the child's are
  // cleared before they could clash.
  testing::age_left_overs(dir.str());
  const Vault vault(dir / "v");
  const auto& [user, passphrase] = *operation.user;
  const bool unlocks = vault.load_manifest(user, passphrase).ok();
  if (operation.member == Member::Adds) {
    if (unlocks) {
      EXPECT_TRUE(alice_lists(vault, user)) << when << ": " << user << " unlocks but is not listed";
      return;
    }
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << when;
    auto added = vault.add_user(user, models::Role::Viewer, passphrase, *session, kAlice);
    ASSERT_TRUE(added) << when << ": " << user
                       << " cannot unlock nor be added again: " << added.error().message();
    EXPECT_TRUE(vault.load_manifest(user, passphrase)) << when << ": added again but cannot unlock";
    EXPECT_TRUE(alice_lists(vault, user)) << when;
    return;
  }
  if (unlocks || !alice_lists(vault, user)) {
    EXPECT_EQ(unlocks, alice_lists(vault, user)) << when << ": " << user << " unlocks but is not listed";
    return;
  }
  // Listed, with the copy still moved aside: any change puts it back.
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session) << when;
  ASSERT_TRUE(vault.store_config({"App", "prod"}, json{{"k", 3}}, *session, kAlice)) << when;
  EXPECT_TRUE(vault.load_manifest(user, passphrase))
      << when << ": " << user << " is listed but cannot unlock after the next change";
}

TEST_P(StoppedChangesTest, AStopAtAnyFileStepHidesNothingAndARunAgainCompletesIt) {
  for (int stop_at = 1;; ++stop_at) {
    const std::string when =
        std::string(operation().name) + " stopped at file step " + std::to_string(stop_at);
    testing_support::TempFolder dir;
    auto [vault, manifest] = fresh_vault(dir);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StoppingFileSystem files(stop_at);
      const bool ok = operation().run(Vault(vault.path(), files), manifest);
      std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << when;
    const int outcome = WEXITSTATUS(status);
    if (outcome != kStopped) {
      EXPECT_EQ(outcome, 0) << operation().name << " failed without a stop";
      EXPECT_GT(stop_at, 1) << "no file step at all";
      break;  // every step has been stopped at once
    }
    expect_every_user_who_can_unlock_is_listed(vault, when);
    expect_the_other_version_is_counted(vault, when);
    expect_exact_names_and_nothing_damaged(vault, per_user(), when);
    expect_the_member_is_whole(operation(), dir / "v", when);

    testing::age_left_overs(dir.str());
    auto again = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(again) << when;
    (void)operation().run(vault, *again);  // may now refuse, having been done already
    expect_every_user_who_can_unlock_is_listed(vault, when + ", then run again");
    expect_every_listed_configuration_opens(vault, when + ", then run again");
    expect_the_other_version_is_counted(vault, when + ", then run again");
    expect_exact_names_and_nothing_damaged(vault, per_user(), when + ", then run again");
    EXPECT_EQ(testing::temporary_entries(dir.str()), std::vector<std::string>{})
        << when << ", then run again";
  }
}

TEST_P(StoppedChangesTest, EverythingIsSealedBeforeTheFirstFileStep) {
  testing_support::TempFolder dir;
  auto [vault, manifest] = fresh_vault(dir);
  CountingFileSystem files;
  ASSERT_TRUE(operation().run(Vault(vault.path(), files), manifest));
  ASSERT_FALSE(files.derivations_at_step.empty());
  EXPECT_EQ(files.derivations_at_step.front(), files.derivations_at_step.back())
      << "key derivations ran between the first and the last file step";
}

TEST(LeftOversTest, TheNextChangeClearsOldTemporaryFilesAndLeavesFreshOnes) {
  testing_support::TempFolder dir;
  const Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  ASSERT_TRUE(vault.store_config({"App", "prod"}, json{{"k", 1}}, manifest, kAlice));
  const std::string folder = vault.config_dir({"App", "prod"});
  // A fresh one may be another machine's write that the synced folder is still bringing in.
  for (const std::string& name :
       {vault.vault_dir() + "/..tmp-0123456789abcdef", folder + "/..kept-00000000000000aa",
        vault.vault_dir() + "/..tmp-fresh0000000000"}) {
    testing::write_file(name, "left by a killed process");
  }
  fs::last_write_time(vault.vault_dir() + "/..tmp-0123456789abcdef",
                      fs::file_time_type::clock::now() - std::chrono::minutes(6));
  fs::last_write_time(folder + "/..kept-00000000000000aa",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));

  ASSERT_TRUE(vault.store_config({"Other", "prod"}, json{{"k", 2}}, manifest, kAlice));
  EXPECT_EQ(testing::temporary_entries(dir.str()),
            std::vector<std::string>{"v/.vault/..tmp-fresh0000000000"});
}

// A change stopped right after it swapped its file in leaves what it displaced under the staged
// name: an old one is deleted only when nothing is lost by it, else kept as an arrival.
TEST(LeftOversTest, AnOldStagedFileIsKeptAsAnArrivalUnlessItHoldsOnlyWhatItsChangeWroteSawOrLeftInPlace) {
  testing_support::TempFolder template_dir;
  const Vault prepared(template_dir / "v");
  OpenManifest prepared_manifest = testing::create_vault(prepared);
  ASSERT_TRUE(prepared.store_config({"App", "prod"}, json{{"k", 1}}, prepared_manifest, kAlice));
  const std::string config = "/.vault/configs/app/prod/config.enc";
  const std::string earlier = testing::read_file(template_dir.str() + "/v" + config);
  testing_support::TempFolder teammate_dir;
  fs::copy(template_dir / "v", teammate_dir / "v", fs::copy_options::recursive);
  {
    const Vault teammate(teammate_dir / "v");
    auto session = teammate.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session);
    ASSERT_TRUE(teammate.store_config({"App", "prod"}, json{{"teammate", 1}}, *session, kAlice));
  }
  const std::string teammates = testing::read_file(teammate_dir.str() + "/v" + config);
  ASSERT_TRUE(prepared.store_config({"App", "prod"}, json{{"k", 2}}, prepared_manifest, kAlice));
  const std::string current = testing::read_file(template_dir.str() + "/v" + config);
  ASSERT_TRUE(testing::temporary_entries(template_dir.str()).empty());

  // A marked name tells what its change saw and staged: "earlier" and then the file in place, or the
  // file in place and then "earlier", which has not been put in place.
  enum class Name { SawEarlier, StagedEarlier, NothingSeen, Unmarked };
  enum class Holds { Earlier, Current, Teammates, LinkToTeammates };
  struct StagedCase {
    const char* what;
    Name name;
    Holds holds;
    bool old;
    bool kept;   // listed as an other version of App/prod afterwards
    bool stays;  // the staged entry itself is still there afterwards
  };
  const StagedCase cases[] = {
      {"what the change saw, displaced", Name::SawEarlier, Holds::Earlier, true, false, false},
      {"the change's own content, never swapped", Name::StagedEarlier, Holds::Earlier, true, false, false},
      {"a teammate's file, displaced", Name::SawEarlier, Holds::Teammates, true, true, false},
      {"a teammate's file, where the change saw the file in place", Name::StagedEarlier, Holds::Teammates,
       true, true, false},
      {"a teammate's file, where nothing was seen", Name::NothingSeen, Holds::Teammates, true, true, false},
      {"the file in place, under a name without marks", Name::Unmarked, Holds::Current, true, false, false},
      {"a teammate's file, under a name without marks", Name::Unmarked, Holds::Teammates, true, true, false},
      {"a teammate's file that may still be arriving", Name::SawEarlier, Holds::Teammates, false, false,
       true},
      {"a link, never followed", Name::SawEarlier, Holds::LinkToTeammates, true, false, true},
  };
  for (const auto& c : cases) {
    testing_support::TempFolder dir;
    fs::copy(template_dir / "v", dir / "v", fs::copy_options::recursive);
    const Vault vault(dir / "v");
    const std::string place = dir.str() + "/v" + config;
    std::string staged = place.substr(0, place.rfind('/')) + "/..new-0123456789abcdef";
    if (c.name != Name::Unmarked) {
      auto marked = c.name == Name::SawEarlier      ? staged_path(place, earlier, current)
                    : c.name == Name::StagedEarlier ? staged_path(place, current, earlier)
                                                    : staged_path(place, std::nullopt, current);
      ASSERT_TRUE(marked);
      staged = *marked;
    }
    const std::string outside = dir.str() + "/outside.enc";
    switch (c.holds) {
      case Holds::Earlier:
        testing::write_file(staged, earlier);
        break;
      case Holds::Current:
        testing::write_file(staged, current);
        break;
      case Holds::Teammates:
        testing::write_file(staged, teammates);
        break;
      case Holds::LinkToTeammates:
        testing::write_file(outside, teammates);
        fs::create_symlink(outside, staged);
        break;
    }
    if (c.old) {
      const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, staged.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << c.what;
    ASSERT_TRUE(vault.store_config({"Other", "prod"}, json{{"k", 3}}, *session, kAlice)) << c.what;

    auto versions = vault.other_versions({"App", "prod"}, *session, kAlice);
    ASSERT_TRUE(versions) << c.what;
    ASSERT_EQ(versions->size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      auto version = vault.get_other_version({"App", "prod"}, versions->front().id, *session, kAlice);
      ASSERT_TRUE(version) << c.what;
      EXPECT_EQ(version->data, (json{{"teammate", 1}})) << c.what;
    }
    auto stored = vault.get_config({"App", "prod"}, *session, kAlice);
    ASSERT_TRUE(stored) << c.what;
    EXPECT_EQ(stored->data, (json{{"k", 2}})) << c.what;
    EXPECT_EQ(fs::is_symlink(staged) || fs::exists(staged), c.stays) << c.what;
    if (c.holds == Holds::LinkToTeammates) {
      EXPECT_EQ(testing::read_file(outside), teammates) << c.what;
    } else {
      // The listing would take a link for what it leads to.
      EXPECT_EQ(testing::temporary_entries(dir.str()).size(), c.stays ? 1u : 0u) << c.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, StoppedChangesTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Param>& param) {
                           return std::string(std::get<1>(param.param) ? "PerUser" : "SharedKey") +
                                  std::get<0>(param.param).name;
                         });

}  // namespace
}  // namespace tavrenok::vault
