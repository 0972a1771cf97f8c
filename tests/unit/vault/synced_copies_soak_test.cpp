// Three machines keep a vault folder in step through a sync tool that can reach only some of them
// at a time (random partitions), leaves conflict copies where two changed a file, and brings files
// in while a change runs (at a random file step of it). Each change adds a key of its own to a
// configuration, or adds a member; afterwards, once every machine reaches every other, the three
// copies agree and every change answered ok is in its configuration or one of its other versions
// (every member added is listed) in every copy; and right after each change, so is what the tool
// brought in while it ran.
//
// Seeded: the seed is printed, and TAVRENOK_SYNC_SOAK_SEED plays a run again.
// TAVRENOK_SYNC_SOAK_ROUNDS sets how many rounds of changes and syncs run (4 by default; 100 or
// more by hand).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "support/sync_tool.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
namespace fs = std::filesystem;

constexpr Actor kAlice{"alice", kAdminPass};
constexpr int kMachines = 3;
const ConfigName kConfigs[] = {{"App", "prod"}, {"App", "dev"}};

unsigned long from_environment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::strtoul(text, nullptr, 10) > 0 ? std::strtoul(text, nullptr, 10) : fallback;
}

// The tool's pairs: 0-1, 1-2, 0-2.
constexpr std::array<std::pair<int, int>, 3> kPairs{{{0, 1}, {1, 2}, {0, 2}}};

struct World;

// A machine's disk: at a random file step of a change, the tool brings in a file that a machine
// it reaches holds otherwise.
class MachineFileSystem : public testing::SteppingFileSystem {
 public:
  MachineFileSystem(World& world, int machine) : world_(world), machine_(machine) {}

 protected:
  void step() override;

 private:
  World& world_;
  int machine_;
};

struct World {
  explicit World(unsigned long seed) : random(seed) {}

  fs::path folder(int machine) const { return root.path() / ("machine" + std::to_string(machine)); }

  // The files below .vault that a change replaces and that `from` holds otherwise than `to`.
  std::vector<std::string> differing_files(int from, int to) const {
    std::vector<std::string> files;
    const fs::path base = folder(from);
    for (auto it = fs::recursive_directory_iterator(base / ".vault");
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (!it->is_regular_file() || (name != "config.enc" && name != "members.enc")) continue;
      const std::string path = fs::relative(it->path(), base).string();
      if (testing::read_file(it->path().string()) != testing::read_file((folder(to) / path).string())) {
        files.push_back(path);
      }
    }
    return files;
  }

  // Brings one file from a machine that `machine` reaches, now; the change running there goes on.
  void bring_into(int machine) {
    // The machines it reaches now.
    std::vector<int> reached;
    for (std::size_t i = 0; i < kPairs.size(); ++i) {
      if (!up[i]) continue;
      if (kPairs[i].first == machine) reached.push_back(kPairs[i].second);
      if (kPairs[i].second == machine) reached.push_back(kPairs[i].first);
    }
    if (reached.empty()) return;
    const int from = reached[random() % reached.size()];
    // The first of them, in a random order, of which `from` holds a later version.
    auto files = differing_files(from, machine);
    std::shuffle(files.begin(), files.end(), random);
    for (const auto& file : files) {
      if (tool->bring(file, static_cast<std::size_t>(from), static_cast<std::size_t>(machine))) {
        ++brought;
        brought_from = from;
        brought_file = file;
        brought_content = testing::read_file((folder(from) / file).string());
        return;
      }
    }
  }

  testing_support::TempFolder root;
  std::mt19937_64 random;
  std::unique_ptr<testing_support::SyncedMachines> tool;
  std::array<bool, kPairs.size()> up{};
  int bring_at_step = 0;  // the file step of the running change at which a file is brought, if any
  int steps = 0;
  int brought = 0;
  // What was brought in during the running change, if anything.
  int brought_from = -1;
  std::string brought_file;
  std::string brought_content;
};

void MachineFileSystem::step() {
  if (world_.bring_at_step != 0 && ++world_.steps == world_.bring_at_step) world_.bring_into(machine_);
}

// A machine that has a record's main file from a later sync before the conflict copies it was merged
// with refuses, as it must for a record put back from before, until the rest comes in.
bool waits_for_the_record(const Result<OpenManifest, VaultError>& session) {
  return !session && session.error().message().find("older than your copy") != std::string::npos;
}

std::vector<std::string> users_in(const Vault& vault) {
  std::vector<std::string> names;
  auto session = vault.load_manifest("alice", kAdminPass);
  EXPECT_TRUE(session) << session.error().message();
  if (session) {
    for (const auto& user : session->users) names.push_back(user.username);
  }
  return names;
}

// The members a record's sealed text adds.
std::vector<std::string> members_of(const std::string& sealed, const Vault& vault) {
  std::vector<std::string> names;
  auto session = vault.load_manifest("alice", kAdminPass);
  EXPECT_TRUE(session);
  if (!session) return names;
  auto key = crypto::Key::from_base64(session->vault_key);
  EXPECT_TRUE(key);
  if (!key) return names;
  auto opened = crypto::decrypt_with_key(sealed, *key);
  EXPECT_TRUE(opened) << "the record brought does not open";
  if (!opened) return names;
  const json record = json::parse(*opened);
  for (const auto& event : record.at("events")) {
    if (!event.at("removed").get<bool>()) names.push_back(event.at("user").at("username").get<std::string>());
  }
  return names;
}

// The documents of the configuration in a copy: its own, then each other version's.
std::vector<json> documents_in(const Vault& vault, ConfigName name) {
  std::vector<json> documents;
  auto session = vault.load_manifest("alice", kAdminPass);
  EXPECT_TRUE(session) << session.error().message();
  if (!session) return documents;
  if (auto config = vault.get_config(name, *session, kAlice)) documents.push_back(config->data);
  auto versions = vault.other_versions(name, *session, kAlice);
  EXPECT_TRUE(versions) << versions.error().message();
  if (!versions) return documents;
  for (const auto& version : *versions) {
    if (auto entry = vault.get_other_version(name, version.id, *session, kAlice))
      documents.push_back(entry->data);
  }
  return documents;
}

TEST(SyncedCopiesSoakTest, ThreeCopiesAgreeOnceInStepAndKeepEveryChangeAnsweredOk) {
  const unsigned long seed = from_environment("TAVRENOK_SYNC_SOAK_SEED", std::random_device{}());
  const unsigned long rounds = from_environment("TAVRENOK_SYNC_SOAK_ROUNDS", 4);
  std::cout << "sync soak: seed " << seed << ", " << rounds << " rounds (TAVRENOK_SYNC_SOAK_SEED=" << seed
            << " plays it again)" << std::endl;
  SCOPED_TRACE("seed " + std::to_string(seed));
  World world(seed);

  {
    Vault first(world.folder(0));
    OpenManifest manifest = testing::create_vault(first);
    for (const auto& name : kConfigs) ASSERT_TRUE(first.store_config(name, json::object(), manifest, kAlice));
  }
  for (int machine = 1; machine < kMachines; ++machine) {
    fs::copy(world.folder(0), world.folder(machine), fs::copy_options::recursive);
  }
  world.tool = std::make_unique<testing_support::SyncedMachines>(
      std::vector<fs::path>{world.folder(0), world.folder(1), world.folder(2)});
  for (const auto& [a, b] : kPairs)
    world.tool->sync(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
  std::vector<std::unique_ptr<MachineFileSystem>> disks;
  disks.reserve(kMachines);
  for (int machine = 0; machine < kMachines; ++machine) {
    disks.push_back(std::make_unique<MachineFileSystem>(world, machine));
  }

  // What each change answered ok set: the key it added, by configuration; the members added.
  std::vector<std::pair<std::size_t, std::string>> keys;
  std::vector<std::string> members;
  int changes = 0;
  int refused = 0;
  int waited = 0;  // changes not tried on a machine waiting for the rest of the record
  for (unsigned long round = 0; round < rounds; ++round) {
    for (auto& link : world.up) link = world.random() % 2 == 0;
    for (int n = 0; n < 6; ++n) {
      const int machine = static_cast<int>(world.random() % kMachines);
      const Vault vault(world.folder(machine), *disks[static_cast<std::size_t>(machine)]);
      auto session = vault.load_manifest("alice", kAdminPass);
      if (waits_for_the_record(session)) {
        ++waited;
        continue;
      }
      ASSERT_TRUE(session) << "machine " << machine << ": " << session.error().message();
      world.steps = 0;
      world.bring_at_step = 1 + static_cast<int>(world.random() % 10);
      const std::string mark = "r" + std::to_string(round) + "c" + std::to_string(n);
      const std::size_t config = world.random() % std::size(kConfigs);
      const auto kind = world.random() % 3;
      bool ok = false;
      if (kind == 0) {
        const ConfigEdit edit = [&mark](models::ConfigEntry& entry) -> Status<VaultError> {
          entry.data[mark] = true;
          return Unit{};
        };
        ok = vault.edit_config(kConfigs[config], edit, *session, kAlice).ok();
        if (ok) keys.push_back({config, mark});
      } else if (kind == 1) {
        // As the page's raw save: the text shown, with the time it showed.
        auto shown = vault.get_config(kConfigs[config], *session, kAlice);
        ASSERT_TRUE(shown) << shown.error().message();
        json document = shown->data;
        document[mark] = true;
        ok = vault.replace_config(kConfigs[config], document, *session, kAlice, shown->updated_at).ok();
        if (ok) keys.push_back({config, mark});
      } else {
        const std::string user = "u" + mark;
        ok = vault.add_user(user, models::Role::Viewer, "member pass", *session, kAlice).ok();
        if (ok) members.push_back(user);
      }
      world.bring_at_step = 0;
      if (world.brought_from >= 0) {
        // What came in during the change is kept beside it: every key of the file brought (the
        // sender's configuration, unchanged since) or every member of the record brought.
        SCOPED_TRACE("round " + std::to_string(round) + ", " + mark + ": " + world.brought_file +
                     " brought into machine " + std::to_string(machine) + " from machine " +
                     std::to_string(world.brought_from));
        const Vault sender(world.folder(world.brought_from));
        const Vault here(world.folder(machine));
        if (world.brought_file.ends_with("members.enc")) {
          // Checked once the machine has the rest of the record, at the end.
          if (!waits_for_the_record(here.load_manifest("alice", kAdminPass))) {
            const auto listed = users_in(here);
            for (const auto& user : members_of(world.brought_content, here)) {
              EXPECT_NE(std::find(listed.begin(), listed.end(), user), listed.end()) << user;
            }
          }
        } else {
          const std::size_t brought_config = world.brought_file.find("/dev/") != std::string::npos ? 1 : 0;
          const auto sent = documents_in(sender, kConfigs[brought_config]);
          const auto found = documents_in(here, kConfigs[brought_config]);
          ASSERT_FALSE(sent.empty());
          for (const auto& item : sent.front().items()) {
            const std::string& key = item.key();
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&key](const json& document) {
              return document.contains(key);
            })) << key;
          }
        }
        world.brought_from = -1;
      }
      ++changes;
      refused += ok ? 0 : 1;
    }
    for (std::size_t i = 0; i < kPairs.size(); ++i) {
      if (world.up[i]) {
        world.tool->sync(static_cast<std::size_t>(kPairs[i].first),
                         static_cast<std::size_t>(kPairs[i].second));
      }
    }
  }
  // Every machine reaches every other until nothing changes.
  auto trees = [&world] {
    std::array<std::map<std::string, std::string>, kMachines> snapshot;
    for (int machine = 0; machine < kMachines; ++machine) {
      // The tool syncs files; a folder left empty on one machine is no difference.
      auto& files = snapshot[static_cast<std::size_t>(machine)];
      files = testing::tree_snapshot(world.folder(machine).string());
      std::erase_if(files, [](const auto& entry) { return entry.second == "<folder>"; });
    }
    return snapshot;
  };
  auto before = trees();
  int passes = 0;
  for (; passes < 10; ++passes) {
    for (const auto& [a, b] : kPairs)
      world.tool->sync(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    const auto after = trees();
    if (after == before) break;
    before = after;
  }
  std::cout << "sync soak: " << changes << " changes, " << refused << " refused, " << waited
            << " not tried while a machine waited for the rest of the members record, " << world.brought
            << " files brought in during a change" << std::endl;
  for (int machine = 1; machine < kMachines; ++machine) {
    const auto& first = before[0];
    const auto& other = before[static_cast<std::size_t>(machine)];
    for (const auto& [path, content] : first) {
      const auto found = other.find(path);
      EXPECT_TRUE(found != other.end() && found->second == content)
          << path << " differs on machine " << machine;
    }
    for (const auto& [path, content] : other) {
      EXPECT_TRUE(first.contains(path)) << path << " is only on machine " << machine;
    }
  }
  EXPECT_LT(refused, changes);

  for (int machine = 0; machine < kMachines; ++machine) {
    SCOPED_TRACE("machine " + std::to_string(machine));
    const Vault vault(world.folder(machine));
    EXPECT_TRUE(testing::temporary_entries(world.folder(machine).string()).empty());
    std::vector<std::vector<json>> documents;
    for (const auto& name : kConfigs) documents.push_back(documents_in(vault, name));
    for (const auto& key : keys) {
      const std::size_t config = key.first;
      const std::string& mark = key.second;
      const auto& found = documents[config];
      const bool kept = std::any_of(found.begin(), found.end(),
                                    [&mark](const json& document) { return document.contains(mark); });
      EXPECT_TRUE(kept) << mark << " in " << kConfigs[config].project << "/" << kConfigs[config].environment;
    }
    auto session = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(session) << session.error().message();
    for (const auto& member : members) {
      const bool listed =
          std::any_of(session->users.begin(), session->users.end(),
                      [&member](const models::User& user) { return user.username == member; });
      EXPECT_TRUE(listed) << member;
    }
  }
}

}  // namespace
}  // namespace tavrenok::vault
