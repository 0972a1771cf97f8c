// Two processes on one vault: a changing operation in one holds off every operation of the other,
// a reading operation holds off only changes.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "unit/vault/child_process_support.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::kAdminPass;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        vault_.store_config({"App", "prod"}, json{{"from", "parent"}}, manifest_, {"alice", kAdminPass}));
  }
  testing::ChildProcess start(const char* mode, const char* environment) {
    return testing::ChildProcess(
        {testing::vault_child_path(), mode, vault_.path(), "alice", kAdminPass, "App", environment});
  }

  testing_support::TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(LockTest, AChangeInAnotherProcessHoldsOffChangesAndReads) {
  auto child = start("pause-store", "qa");
  ASSERT_EQ(child.read_line(120s), "paused");  // the child is inside store_config, lock held

  OpenManifest mine = manifest_;
  auto change = std::async(std::launch::async, [&] {
    return vault_.store_config({"App", "prod"}, json{{"from", "parent again"}}, mine, {"alice", kAdminPass})
        .ok();
  });
  auto read = std::async(std::launch::async, [&] {
    return vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass}).ok();
  });
  EXPECT_EQ(change.wait_for(500ms), std::future_status::timeout);
  EXPECT_EQ(read.wait_for(0ms), std::future_status::timeout);

  child.write_line("go");
  EXPECT_EQ(child.read_line(120s), "done");
  EXPECT_TRUE(change.get());
  EXPECT_TRUE(read.get());
  EXPECT_EQ(child.wait(), 0);
  // The child's change came whole before the parent's: its file is there and its copy was
  // replaced by the parent's afterwards.
  auto child_entry = vault_.get_config({"App", "qa"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(child_entry);
  EXPECT_EQ(child_entry->data, (json{{"from", "child"}}));
  auto copy = vault_.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, mine);
}

TEST_F(LockTest, AReadInAnotherProcessHoldsOffOnlyChanges) {
  auto child = start("pause-read", "prod");
  ASSERT_EQ(child.read_line(120s), "paused");  // inside get_config, shared lock held

  EXPECT_TRUE(vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass}));  // shared with the child
  auto change = std::async(std::launch::async, [&] {
    return vault_
        .store_config({"App", "prod"}, json{{"from", "parent again"}}, manifest_, {"alice", kAdminPass})
        .ok();
  });
  EXPECT_EQ(change.wait_for(500ms), std::future_status::timeout);

  child.write_line("go");
  EXPECT_EQ(child.read_line(120s), "done");
  EXPECT_TRUE(change.get());
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
}  // namespace tavrenok::vault
