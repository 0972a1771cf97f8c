// A sync tool brings a teammate's file at any moment, without taking the vault's lock. Each change
// that replaces a configuration file or the members record is run again and again, the teammate's
// file arriving at a later file step each time, the way a sync tool brings it: renamed over the
// local file while that is still the one the tool last synced, else put beside it as a conflict
// copy (the local file changed meanwhile). Afterwards the change is answered ok, and both the
// change and the teammate's file are there: a configuration's in the configuration or one of its
// other versions, a record's merged into the members the admin lists.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "support/sync_tool.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
namespace fs = std::filesystem;

constexpr Actor kAlice{"alice", kAdminPass};
const json kTeammates{{"teammate", 1}};

// Brings the teammate's file to `place` at the N-th file step, as a sync tool does; can refuse every
// exchange, as a file system that cannot swap entries does, and can fail writes whose path holds a
// fragment.
class ArrivingFileSystem : public testing::SteppingFileSystem {
 public:
  struct Arrival {
    std::function<fs::path()> place;  // where it arrives, as the folder is at that step
    std::string synced;               // the file there as the tool last synced it; "" when none
    std::string content;
  };
  ArrivingFileSystem(int at, Arrival arrival) : at_(at), arrival_(std::move(arrival)) {}

  bool arrived() const { return arrived_; }
  // Whether it arrived over the local file (else beside it, as a conflict copy).
  bool renamed_over() const { return renamed_over_; }
  // The step it arrived before, as "rename", "exchange", "link", "write" or "remove".
  const std::string& arrived_before() const { return arrived_before_; }
  void refuse_exchange() { refuse_exchange_ = true; }
  void fail_writes_of(std::string fragment) { failing_ = std::move(fragment); }

  Status<VaultError> write_file(const HeldVault& vault, const std::string& name,
                                std::string_view content) override {
    next_ = "write";
    if (!failing_.empty() && vault.path_of(name).find(failing_) != std::string::npos) {
      return Err{VaultError::io_failed(ENOSPC)};
    }
    return SteppingFileSystem::write_file(vault, name, content);
  }
  Status<VaultError> rename(const HeldVault& vault, const std::string& from, const std::string& to) override {
    next_ = "rename";
    return SteppingFileSystem::rename(vault, from, to);
  }
  Status<VaultError> exchange(const HeldVault& vault, const std::string& from,
                              const std::string& to) override {
    next_ = "exchange";
    if (refuse_exchange_) {
      step();
      return Err{VaultError::io_failed(EINVAL)};
    }
    return SteppingFileSystem::exchange(vault, from, to);
  }
  Status<VaultError> link(const HeldVault& vault, const std::string& from, const std::string& to) override {
    next_ = "link";
    return SteppingFileSystem::link(vault, from, to);
  }
  Status<VaultError> remove(const HeldVault& vault, const std::string& name, Removal what) override {
    next_ = "remove";
    return SteppingFileSystem::remove(vault, name, what);
  }

 protected:
  void step() override {
    if (arrived_ || ++steps_ != at_) return;
    arrived_ = true;
    arrived_before_ = next_;
    const fs::path place = arrival_.place();
    fs::create_directories(place.parent_path());
    const bool unchanged =
        arrival_.synced.empty() ? !fs::exists(place) : testing::read_file(place.string()) == arrival_.synced;
    renamed_over_ = unchanged;
    const fs::path target = unchanged
                                ? place
                                : place.parent_path() / testing_support::conflict_name(
                                                            place.filename().string(),
                                                            testing_support::ConflictStyle::SyncConflict);
    const fs::path temporary = place.parent_path() / ".syncthing.arriving.tmp";
    testing::write_file(temporary.string(), arrival_.content);
    fs::rename(temporary, target);
  }

 private:
  int at_;
  Arrival arrival_;
  int steps_ = 0;
  bool arrived_ = false;
  bool renamed_over_ = false;
  bool refuse_exchange_ = false;
  std::string failing_;
  std::string next_ = "write";
  std::string arrived_before_;
};

// The documents the reader finds for the configuration: its own, then each other version's.
std::vector<json> documents_of(const Vault& vault, ConfigName name, OpenManifest manifest, Actor reader) {
  std::vector<json> documents;
  if (auto config = vault.get_config(name, manifest, reader)) documents.push_back(config->data);
  auto versions = vault.other_versions(name, manifest, reader);
  EXPECT_TRUE(versions) << versions.error().message();
  if (!versions) return documents;
  for (const auto& version : *versions) {
    if (auto entry = vault.get_other_version(name, version.id, manifest, reader))
      documents.push_back(entry->data);
  }
  return documents;
}

bool has(const std::vector<json>& documents, const json& document) {
  return std::find(documents.begin(), documents.end(), document) != documents.end();
}

std::vector<std::string> listed_users(const Vault& vault) {
  auto session = vault.load_manifest("alice", kAdminPass);
  EXPECT_TRUE(session) << session.error().message();
  std::vector<std::string> names;
  if (session) {
    for (const auto& user : session->users) names.push_back(user.username);
  }
  return names;
}

bool lists(const std::vector<std::string>& users, const std::string& user) {
  return std::find(users.begin(), users.end(), user) != users.end();
}

// What a change replaces, and where the teammate's file of it arrives.
enum class Target { Configuration, NewConfiguration, RenamedConfiguration, OtherVersion, MembersRecord };

struct Case {
  const char* name;
  Target target;
  // Runs the change in the vault; true when it was answered ok.
  std::function<bool(const Vault&, OpenManifest&)> run;
  // The document the change leaves in App/prod (New/prod, Web/prod), for a configuration; null for
  // a rename, which seals again whatever it finds.
  json written;
  bool shared_key_only = false;
};

const ConfigEdit kEdit = [](models::ConfigEntry& entry) -> Status<VaultError> {
  entry.data["edited"] = true;
  return Unit{};
};

const Case kCases[] = {
    {"Store", Target::Configuration,
     [](const Vault& v, OpenManifest& m) {
       return v.store_config({"App", "prod"}, json{{"stored", 1}}, m, kAlice).ok();
     },
     json{{"stored", 1}}},
    {"StoreNewProject", Target::NewConfiguration,
     [](const Vault& v, OpenManifest& m) {
       return v.store_config({"New", "prod"}, json{{"stored", 1}}, m, kAlice).ok();
     },
     json{{"stored", 1}}},
    {"Edit", Target::Configuration,
     [](const Vault& v, OpenManifest& m) {
       return v.edit_config({"App", "prod"}, kEdit, m, kAlice).ok();
     },
     json{{"k", 1}, {"edited", true}}},
    {"ReplaceWithTheTimeShown", Target::Configuration,
     [](const Vault& v, OpenManifest& m) {
       auto shown = v.get_config({"App", "prod"}, m, kAlice);
       return shown && v.replace_config({"App", "prod"}, json{{"raw", 1}}, m, kAlice, shown->updated_at).ok();
     },
     json{{"raw", 1}}},
    {"KeepAnOtherVersion", Target::Configuration,
     [](const Vault& v, OpenManifest& m) {
       auto versions = v.other_versions({"App", "prod"}, m, kAlice);
       return versions && versions->size() == 1 &&
              v.resolve_version({"App", "prod"}, versions->front().id, true, m, kAlice).ok();
     },
     json{{"conflict", 1}}},
    {"KeepAnOtherVersionThatChanges", Target::OtherVersion,
     [](const Vault& v, OpenManifest& m) {
       auto versions = v.other_versions({"App", "prod"}, m, kAlice);
       return versions && versions->size() == 1 &&
              v.resolve_version({"App", "prod"}, versions->front().id, true, m, kAlice).ok();
     },
     json{{"conflict", 1}}},
    {"DiscardAnOtherVersionThatChanges", Target::OtherVersion,
     [](const Vault& v, OpenManifest& m) {
       auto versions = v.other_versions({"App", "prod"}, m, kAlice);
       return versions && versions->size() == 1 &&
              v.resolve_version({"App", "prod"}, versions->front().id, false, m, kAlice).ok();
     },
     json{{"k", 1}}},
    {"RenameProject", Target::RenamedConfiguration,
     [](const Vault& v, OpenManifest& m) { return v.rename_project("App", "Web", m, kAlice).ok(); }, json(),
     true},
    {"AddUser",
     Target::MembersRecord,
     [](const Vault& v, OpenManifest& m) {
       return v.add_user("carol", models::Role::Viewer, "carol pass", m, kAlice).ok();
     },
     {},
     true},
    {"RemoveUser",
     Target::MembersRecord,
     [](const Vault& v, OpenManifest& m) { return v.remove_user("bob", m, kAlice).ok(); },
     {},
     true},
};

// A change, and whether the vault is in the per-user form.
using Param = std::tuple<Case, bool>;

class ArrivalsTest : public ::testing::TestWithParam<Param> {
 protected:
  // Alice (admin) and Bob (viewer) with App/prod holding {"k": 1} and a conflict copy of it holding
  // {"conflict": 1}. The teammate's copy of the folder is the same vault after another change on
  // another machine: App/prod and New/prod stored as kTeammates, and Dave added.
  void SetUp() override {
    if (shared_key_only() && per_user()) GTEST_SKIP() << "only a vault key's files are re-sealed or recorded";
    Vault vault(template_dir_ / "v");
    OpenManifest manifest = per_user() ? testing::create_per_user_vault(vault) : testing::create_vault(vault);
    ASSERT_TRUE(vault.store_config({"App", "prod"}, json{{"conflict", 1}}, manifest, kAlice));
    const std::string prod = vault.config_dir({"App", "prod"}) + "/";
    fs::rename(prod + own_file(), prod + conflict_copy());
    ASSERT_TRUE(vault.store_config({"App", "prod"}, json{{"k", 1}}, manifest, kAlice));
    ASSERT_TRUE(vault.add_user("bob", models::Role::Viewer, "bob pass", manifest, kAlice));

    fs::copy(template_dir_ / "v", teammate_dir_ / "v", fs::copy_options::recursive);
    Vault teammate(teammate_dir_ / "v");
    auto session = teammate.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session);
    ASSERT_TRUE(teammate.store_config({"App", "prod"}, kTeammates, *session, kAlice));
    ASSERT_TRUE(teammate.store_config({"New", "prod"}, kTeammates, *session, kAlice));
    if (!per_user()) {
      ASSERT_TRUE(teammate.add_user("dave", models::Role::Viewer, "dave pass", *session, kAlice));
    }
  }

  std::string own_file() const { return per_user() ? "config_alice.enc" : "config.enc"; }
  std::string conflict_copy() const {
    return testing_support::conflict_name(own_file(), testing_support::ConflictStyle::OwnersCopy);
  }

  // The teammate's file of the target, and where it arrives in the vault `root`.
  ArrivingFileSystem::Arrival arrival(const fs::path& root) const {
    const fs::path vault_folder = root / ".vault";
    const auto in_teammates = [this](const std::string& below) {
      return testing::read_file((teammate_dir_.path() / "v" / ".vault" / below).string());
    };
    switch (operation().target) {
      case Target::MembersRecord:
        return {[vault_folder] { return vault_folder / "members.enc"; },
                testing::read_file((vault_folder / "members.enc").string()), in_teammates("members.enc")};
      case Target::NewConfiguration:
        return {[this, vault_folder] { return vault_folder / "configs/new/prod" / own_file(); }, "",
                in_teammates("configs/new/prod/" + own_file())};
      case Target::OtherVersion: {
        fs::path place = vault_folder / "configs/app/prod" / conflict_copy();
        return {[place] { return place; }, testing::read_file(place.string()),
                in_teammates("configs/app/prod/" + own_file())};
      }
      case Target::Configuration:
      case Target::RenamedConfiguration:
        break;
    }
    // A teammate's file comes to its own path: after a rename it brings the old folder back.
    fs::path place = vault_folder / "configs/app/prod" / own_file();
    return {[place] { return place; }, testing::read_file(place.string()),
            in_teammates("configs/app/prod/" + own_file())};
  }

  ConfigName written_config() const {
    switch (operation().target) {
      case Target::NewConfiguration:
        return {"New", "prod"};
      case Target::RenamedConfiguration:
        return {"Web", "prod"};
      default:
        return {"App", "prod"};
    }
  }

  // The teammate's file is the configuration or one of its other versions; a record is merged.
  void expect_teammates_kept(const Vault& vault, const std::string& when) const {
    if (operation().target == Target::MembersRecord) {
      EXPECT_TRUE(lists(listed_users(vault), "dave")) << when << ": the teammate's record was lost";
      return;
    }
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << when;
    EXPECT_TRUE(has(documents_around(vault, *session), kTeammates))
        << when << ": the teammate's file was lost";
  }

  // The documents of the configuration written, and where a rename moved it from.
  std::vector<json> documents_around(const Vault& vault, const OpenManifest& session) const {
    auto documents = documents_of(vault, written_config(), session, kAlice);
    if (operation().target == Target::RenamedConfiguration) {
      // One that arrived after the folder moved is listed under the old name again.
      for (auto& document : documents_of(vault, {"App", "prod"}, session, kAlice))
        documents.push_back(document);
    }
    return documents;
  }

  void expect_both_kept(const Vault& vault, const std::string& when) const {
    expect_teammates_kept(vault, when);
    if (operation().target == Target::MembersRecord) {
      const auto users = listed_users(vault);
      if (std::string(operation().name) == "AddUser") {
        EXPECT_TRUE(lists(users, "carol")) << when;
        EXPECT_TRUE(vault.load_manifest("carol", "carol pass")) << when;
      } else {
        EXPECT_FALSE(lists(users, "bob")) << when;
        EXPECT_FALSE(vault.load_manifest("bob", "bob pass")) << when;
      }
      return;
    }
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << when;
    if (operation().written.is_null()) {
      EXPECT_TRUE(vault.get_config(written_config(), *session, kAlice)) << when;
    } else {
      EXPECT_TRUE(has(documents_around(vault, *session), operation().written))
          << when << ": the change was lost";
    }
  }

  const Case& operation() const { return std::get<0>(GetParam()); }
  bool per_user() const { return std::get<1>(GetParam()); }
  bool shared_key_only() const { return operation().shared_key_only; }

  testing_support::TempFolder template_dir_;
  testing_support::TempFolder teammate_dir_;
};

TEST_P(ArrivalsTest, ATeammatesFileArrivingAtAnyFileStepIsKeptBesideTheChange) {
  int renamed_over = 0;
  for (int at = 1;; ++at) {
    const std::string when = "arriving at file step " + std::to_string(at);
    testing_support::TempFolder dir;
    fs::copy(template_dir_ / "v", dir / "v", fs::copy_options::recursive);
    ArrivingFileSystem files(at, arrival(dir / "v"));
    const Vault vault(dir / "v", files);
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << when;
    ASSERT_TRUE(operation().run(vault, *session)) << when;
    if (!files.arrived()) {
      ASSERT_GT(at, 1);
      break;
    }
    renamed_over += files.renamed_over() ? 1 : 0;
    expect_both_kept(Vault(dir / "v"), when + (files.renamed_over() ? " (renamed over)" : " (beside)"));
    EXPECT_TRUE(testing::temporary_entries(dir.str()).empty()) << when;
  }
  // Steps before the change swaps its file in meet the file the tool last synced.
  EXPECT_GT(renamed_over, 0);
}

TEST_P(ArrivalsTest, WithoutATeammatesFileNothingIsKeptBeside) {
  testing_support::TempFolder dir;
  fs::copy(template_dir_ / "v", dir / "v", fs::copy_options::recursive);
  const Vault vault(dir / "v");
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  ASSERT_TRUE(operation().run(vault, *session));
  for (const auto& entry : testing::list_tree(dir.str())) {
    EXPECT_EQ(entry.find(".arrived-"), std::string::npos) << entry;
  }
  EXPECT_TRUE(testing::temporary_entries(dir.str()).empty());
}

// A change that fails after it swapped its file in puts the vault back, the teammate's file that it
// displaced in place again.
TEST_P(ArrivalsTest, AChangeThatFailsPutsTheTeammatesFileBackInPlace) {
  if (std::string_view(operation().name).starts_with("Discard")) {
    GTEST_SKIP() << "a discard takes no step after its one removal that could fail";
  }
  testing_support::TempFolder dir;
  fs::copy(template_dir_ / "v", dir / "v", fs::copy_options::recursive);
  const auto arriving = arrival(dir / "v");
  const fs::path place = arriving.place();
  // The arrival at the first step meets the file the tool last synced.
  ArrivingFileSystem files(1, arriving);
  files.fail_writes_of("manifest_alice");
  const Vault vault(dir / "v", files);
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  std::map<std::string, std::string> expected;
  {
    // The folder as it is once the teammate's file arrived, and nothing else changed.
    testing_support::TempFolder copy;
    fs::copy(dir / "v", copy / "v", fs::copy_options::recursive);
    const fs::path copied_place = copy.path() / "v" / fs::relative(place, dir / "v");
    fs::create_directories(copied_place.parent_path());
    testing::write_file(copied_place.string(), arriving.content);
    expected = testing::tree_snapshot(copy / "v");
  }
  EXPECT_FALSE(operation().run(vault, *session));
  ASSERT_TRUE(files.arrived());
  EXPECT_EQ(testing::tree_snapshot(dir / "v"), expected);
}

// Ends the process at its N-th file step, before the step is taken, the teammate's file having
// arrived at the first.
class StoppingFileSystem : public ArrivingFileSystem {
 public:
  StoppingFileSystem(int stop_at, Arrival arrival)
      : ArrivingFileSystem(1, std::move(arrival)), stop_at_(stop_at) {}
  static constexpr int kStopped = 77;

 protected:
  void step() override {
    ArrivingFileSystem::step();
    if (++steps_ == stop_at_) std::_Exit(kStopped);
  }

 private:
  int stop_at_;
  int steps_ = 0;
};

// A kill stops the change at any of its file steps, the way a kill does: nothing is put back. A stop
// right after the swap leaves the teammate's file it displaced under the staged name, and so does a
// stop right after a version being kept or discarded was moved aside; the next change, minutes later
// as far as the left-overs tell, keeps it as an arrival. Where the file system cannot swap, the file
// in place is kept by a second name that is told apart alike.
TEST_P(ArrivalsTest, ATeammatesFileIsKeptWhereverAKillStopsTheChange) {
  for (const bool refuse_exchange : {false, true}) {
    if (refuse_exchange && operation().target != Target::Configuration) continue;
    for (int stop_at = 2;; ++stop_at) {
      const std::string when =
          "stopped at file step " + std::to_string(stop_at) + (refuse_exchange ? " without exchange" : "");
      testing_support::TempFolder dir;
      fs::copy(template_dir_ / "v", dir / "v", fs::copy_options::recursive);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        StoppingFileSystem files(stop_at, arrival(dir / "v"));
        if (refuse_exchange) files.refuse_exchange();
        const Vault vault(dir / "v", files);
        auto session = vault.load_manifest("alice", kAdminPass);
        std::_Exit(session && operation().run(vault, *session) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << when;
      if (WEXITSTATUS(status) != StoppingFileSystem::kStopped) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << when;
        break;  // every step has been stopped at once
      }
      testing::age_left_overs(dir.str());
      const Vault vault(dir / "v");
      auto session = vault.load_manifest("alice", kAdminPass);
      ASSERT_TRUE(session) << when;
      ASSERT_TRUE(vault.store_config({"Next", "prod"}, json{{"next", 1}}, *session, kAlice)) << when;
      expect_teammates_kept(vault, when);
      EXPECT_EQ(testing::temporary_entries(dir.str()), std::vector<std::string>{}) << when;
    }
  }
}

std::string param_name(const ::testing::TestParamInfo<Param>& info) {
  return std::string(std::get<1>(info.param) ? "PerUser" : "SharedKey") + std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryReplacingChange, ArrivalsTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), param_name);

// Where the file system cannot swap entries, the file in place is kept by a second name and
// compared right before the new one is renamed over it: only a file that arrives between those two
// steps is lost.
TEST(ArrivalsWithoutExchangeTest, AnArrivalIsKeptUnlessItFallsRightBeforeTheRenameIntoPlace) {
  testing_support::TempFolder template_dir;
  Vault prepared(template_dir / "v");
  OpenManifest manifest = testing::create_vault(prepared);
  ASSERT_TRUE(prepared.store_config({"App", "prod"}, json{{"k", 1}}, manifest, kAlice));
  testing_support::TempFolder teammate_dir;
  fs::copy(template_dir / "v", teammate_dir / "v", fs::copy_options::recursive);
  {
    Vault teammate(teammate_dir / "v");
    auto session = teammate.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session);
    ASSERT_TRUE(teammate.store_config({"App", "prod"}, kTeammates, *session, kAlice));
  }
  const std::string below = ".vault/configs/app/prod/config.enc";
  const std::string synced = testing::read_file(template_dir / "v/" + below);
  const std::string teammates = testing::read_file(teammate_dir / "v/" + below);

  int lost = 0;
  for (int at = 1;; ++at) {
    const std::string when = "arriving at file step " + std::to_string(at);
    testing_support::TempFolder dir;
    fs::copy(template_dir / "v", dir / "v", fs::copy_options::recursive);
    fs::path place = dir.path() / "v" / below;
    ArrivingFileSystem files(at, {[place] { return place; }, synced, teammates});
    files.refuse_exchange();
    const Vault vault(dir / "v", files);
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << when;
    ASSERT_TRUE(vault.edit_config({"App", "prod"}, kEdit, *session, kAlice)) << when;
    if (!files.arrived()) break;
    const auto documents = documents_of(Vault(dir / "v"), {"App", "prod"}, *session, kAlice);
    EXPECT_TRUE(has(documents, json{{"k", 1}, {"edited", true}})) << when;
    EXPECT_TRUE(testing::temporary_entries(dir.str()).empty()) << when;
    if (!has(documents, kTeammates)) {
      ++lost;
      EXPECT_EQ(files.arrived_before(), "rename") << when << ": lost before another step than the rename";
    }
  }
  EXPECT_EQ(lost, 1);
}

// Replaces a conflict copy with a teammate's file right after a read of it returns, as a sync tool
// may at any moment: between the read of a copy and its removal there is no file step.
class ReplacedAfterReadFileSystem : public testing::WrappedFileSystem {
 public:
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override {
    auto content = WrappedFileSystem::read_file(vault, name);
    if (!replacement.empty() && name.ends_with(replaced_name)) {
      testing::write_file(vault.path_of(name), replacement);
      replacement.clear();
    }
    return content;
  }

  static constexpr std::string_view kVersionName = "config.sync-conflict-20261216-030540-HICI6EZ.enc";
  std::string replaced_name{kVersionName};
  mutable std::string replacement;  // the teammate's file, brought once, after the next read
};

TEST(VersionReplacedAfterItsRead, AKeepOrADiscardNeverTakesAwayAVersionItDidNotRead) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "discard");
    testing_support::TempFolder dir;
    ReplacedAfterReadFileSystem files;
    Vault vault(dir / "v", files);
    OpenManifest manifest = testing::create_vault(vault);
    const ConfigName name{"App", "dev"};
    const fs::path folder = fs::path(dir / "v") / ".vault" / "configs" / "app" / "dev";
    ASSERT_TRUE(vault.store_config(name, json{{"read", 1}}, manifest, kAlice));
    const std::string read_version = testing::read_file((folder / "config.enc").string());
    ASSERT_TRUE(vault.store_config(name, kTeammates, manifest, kAlice));
    const std::string teammates = testing::read_file((folder / "config.enc").string());
    ASSERT_TRUE(vault.store_config(name, json{{"current", 1}}, manifest, kAlice));
    testing::write_file((folder / ReplacedAfterReadFileSystem::kVersionName).string(), read_version);
    auto versions = vault.other_versions(name, manifest, kAlice);
    ASSERT_TRUE(versions && versions->size() == 1);

    files.replacement = teammates;
    auto resolved = vault.resolve_version(name, versions->front().id, keep, manifest, kAlice);
    ASSERT_TRUE(resolved) << resolved.error().message();
    const json stays = keep ? json{{"read", 1}} : json{{"current", 1}};
    EXPECT_EQ(resolved->entry.data, stays);

    auto after = vault.other_versions(name, manifest, kAlice);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 1u) << "the teammate's version is gone";
    auto kept = vault.get_other_version(name, after->front().id, manifest, kAlice);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(kept->data, kTeammates);
  }
}

// The members copies an addition merges are taken away as it writes the record; a copy that a sync
// tool replaced after it was merged holds what nobody merged, and is kept to be merged next.
TEST(MembersCopyReplacedAfterItsRead, AnAdditionNeverTakesAwayACopyItDidNotMerge) {
  testing_support::TempFolder dir;
  {
    Vault vault(dir / "v");
    OpenManifest manifest = testing::create_vault(vault);
    ASSERT_TRUE(vault.add_user("bob", models::Role::Viewer, "bob pass", manifest, kAlice));
  }
  // Two machines each add a member while out of touch: the record of each arrives as a copy.
  const auto record_adding = [&dir](const char* side, const char* name) {
    fs::copy(dir / "v", dir / side, fs::copy_options::recursive);
    Vault there(dir / side);
    auto session = there.load_manifest("alice", kAdminPass);
    EXPECT_TRUE(session && there.add_user(name, models::Role::Viewer, "pass", *session, kAlice));
    return testing::read_file((fs::path(dir / side) / ".vault" / "members.enc").string());
  };
  const std::string with_carol = record_adding("carol_side", "carol");
  const std::string with_dave = record_adding("dave_side", "dave");

  const std::string copy_name =
      testing_support::conflict_name("members.enc", testing_support::ConflictStyle::OwnersCopy);
  testing::write_file((fs::path(dir / "v") / ".vault" / copy_name).string(), with_carol);
  ReplacedAfterReadFileSystem files;
  files.replaced_name = copy_name;
  Vault vault(dir / "v", files);
  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session) << session.error().message();
  files.replacement = with_dave;
  auto added = vault.add_user("erin", models::Role::Viewer, "erin pass", *session, kAlice);
  ASSERT_TRUE(added) << added.error().message();
  ASSERT_TRUE(files.replacement.empty()) << "the copy was never read";

  Vault reread(dir / "v");
  auto after = reread.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(after) << after.error().message();
  std::vector<std::string> listed;
  for (const auto& user : after->users) listed.push_back(user.username);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"alice", "bob", "carol", "dave", "erin"}));
}

}  // namespace
}  // namespace tavrenok::vault
