// A process storing configurations is killed at random moments; after each kill the vault must
// open, every configuration must read back whole, and no temporary file may pass for a vault file.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "unit/vault/child_process_support.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using namespace std::chrono_literals;
using testing::kAdminPass;
namespace fs = std::filesystem;

constexpr int kEnvironments = 3;
constexpr int kKills = 30;

// A document written by the child: its payload is its iteration number repeated.
void expect_whole(const models::ConfigEntry& entry) {
  ASSERT_TRUE(entry.data.is_object());
  const auto n = entry.data.at("iteration").get<long>();
  std::string payload;
  for (int i = 0; i < 20000; ++i) {
    payload += std::to_string(n);
  }
  EXPECT_EQ(entry.data.at("payload"), payload);
  EXPECT_EQ(entry.flattened.size(), 2u);
}

TEST(CrashTest, KilledWhileStoringLeavesEveryFileWhole) {
  testing_support::TempFolder dir;
  const Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  const unsigned seed = std::random_device{}();
  std::cout << "crash test seed " << seed << std::endl;  // to replay a failure
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 250);
  int stores_seen = 0;

  for (int kill = 0; kill < kKills; ++kill) {
    {
      testing::ChildProcess child({testing::vault_child_path(), "store-loop", vault.path(), "alice",
                                   kAdminPass, std::to_string(kEnvironments)});
      ASSERT_EQ(child.read_line(120s), "ready");
      // Every other kill comes only after a store has finished, however loaded the machine.
      if (kill % 2 == 0) {
        ASSERT_EQ(child.read_line(60s), "stored") << "seed " << seed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
      child.kill_now();
      EXPECT_EQ(child.wait(), -SIGKILL);
    }

    // The lock died with the child: the vault opens at once, for reading and for changing.
    auto opened = vault.load_manifest("alice", kAdminPass);
    ASSERT_TRUE(opened) << "after kill " << kill << " (seed " << seed << "): " << opened.error().message();
    ASSERT_TRUE(vault.save_manifest(*opened, {"alice", kAdminPass}));
    for (const auto& project : opened->projects) {
      for (const auto& environment : project.environments) {
        auto entry = vault.get_config({project.name, environment.name}, *opened, {"alice", kAdminPass});
        ASSERT_TRUE(entry) << environment.name << ": " << entry.error().message();
        expect_whole(*entry);
        ++stores_seen;
      }
    }
    // Every entry that is not temporary is a vault file that opens; temporary ones are all "..".
    for (const auto& entry : testing::list_tree(dir / "v")) {
      const std::string name = fs::path(entry).filename().string();
      if (is_temporary_name(name) || fs::is_directory(dir / "v/" + entry)) {
        continue;
      }
      EXPECT_TRUE(name == "config.enc" || name == "manifest_alice.enc") << entry;
    }
  }
  EXPECT_GT(stores_seen, 0);
  // Leftover temporary files stay invisible: a new store and a read ignore them.
  auto opened = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(vault.store_config({"Crash", "env0"},
                                 nlohmann::json{{"iteration", 7}, {"payload", std::string(20000, '7')}},
                                 *opened, {"alice", kAdminPass}));
}

}  // namespace
}  // namespace tavrenok::vault
