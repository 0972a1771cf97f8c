// Two processes change one vault at once. One is a window (tavrenok-vault-child running a
// command) stopped inside its change; the other starts its own change meanwhile. Whatever the
// order in which they get through, no change answered "ok" may be lost.

#include <gtest/gtest.h>

#include <future>

#include "crypto/envelope_internals.hpp"
#include "unit/vault/child_process_support.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::kAdminPass;

// The acting user for changes made from this test process.
constexpr Actor kAlice{"alice", kAdminPass};

// Members are built in declaration order: vault_ lives under dir_, and manifest_ is the admin's
// session on that vault, opened by create_vault.
class ConcurrentChangesTest : public ::testing::Test {
 protected:
  // A window of `user` running one command, stopped at the first file it reads or writes whose
  // path holds `pause_at` ("-" for no stop).
  testing::ChildProcess window(const std::string& user, const std::string& passphrase,
                               const std::string& pause_at, const std::string& command, const json& args) {
    // The child's argv is, in order: tool path, "command" mode, vault path, user, passphrase,
    // pause marker, command name, and the JSON arguments as one string.
    return testing::ChildProcess({testing::vault_child_path(), "command", vault_.path(), user, passphrase,
                                  pause_at, command, args.dump()});
  }

  // Reads the user's copy from disk again. On failure it records a non-fatal failure and returns
  // an empty manifest, so later comparisons fail rather than crash.
  OpenManifest copy_of(const std::string& user, const std::string& passphrase) {
    auto copy = vault_.load_manifest(user, passphrase);
    EXPECT_TRUE(copy) << copy.error().message();
    return copy ? std::move(*copy) : OpenManifest{};
  }

  testing_support::TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

// Names in manifest order, which the tests compare exactly.
std::vector<std::string> project_names(const OpenManifest& manifest) {
  std::vector<std::string> names;
  for (const auto& project : manifest.projects) names.push_back(project.name);
  return names;
}

std::vector<std::string> user_names(const OpenManifest& manifest) {
  std::vector<std::string> names;
  for (const auto& user : manifest.users) names.push_back(user.username);
  return names;
}

// The second window must read the configuration after the first has written it; if it did not, one
// of the two keys would be reset to 0.
TEST_F(ConcurrentChangesTest, TwoWindowsEditingDifferentKeysOfOneConfigurationKeepBothEdits) {
  ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"a", 0}, {"b", 0}}, manifest_, kAlice));
  // The first window stops when it reads the configuration it is about to edit.
  auto first = window("alice", kAdminPass, "config", "update_property",
                      {{"project", "App"}, {"environment", "prod"}, {"propertyKey", "a"}, {"newValue", "1"}});
  // Comparing the optional against "paused" is false when no line came, so a silent child fails
  // here.
  ASSERT_EQ(first.read_line(120s), "paused");
  auto second =
      window("alice", kAdminPass, "-", "update_property",
             {{"project", "App"}, {"environment", "prod"}, {"propertyKey", "b"}, {"newValue", "2"}});
  // The second gets as far as it can while the first holds the vault's lock.
  ASSERT_TRUE(second.wait_until_blocked_on_lock(120s));
  // Releases the first window. The second window's reply can only come after the lock is freed.
  first.write_line("go");
  const auto first_reply = first.read_line(120s);
  const auto second_reply = second.read_line(120s);
  ASSERT_TRUE(first_reply && first_reply->starts_with("ok ")) << first_reply.value_or("no reply");
  ASSERT_TRUE(second_reply && second_reply->starts_with("ok ")) << second_reply.value_or("no reply");

  // manifest_ is this process's own session, which neither window changed, so the read shows that
  // the file on disk holds both edits.
  auto entry = vault_.get_config({"App", "prod"}, manifest_, {"alice", kAdminPass});
  ASSERT_TRUE(entry) << entry.error().message();
  EXPECT_EQ(entry->data, (json{{"a", 1}, {"b", 2}}));
}

// The child stops at its own manifest copy while its change is under way. The parent's store then
// runs alongside it.
TEST_F(ConcurrentChangesTest, TwoWindowsStoringDifferentProjectsBothStayListed) {
  auto child = window("alice", kAdminPass, "manifest_alice", "store_config",
                      {{"project", "FromChild"}, {"environment", "prod"}, {"jsonContent", R"({"k":1})"}});
  ASSERT_EQ(child.read_line(120s), "paused");  // inside its change
  // Runs on its own thread so the test can still send "go" while that store waits. get() waits for
  // it and returns its result.
  auto mine = std::async(std::launch::async, [&] {
    return vault_.store_config({"FromParent", "prod"}, json{{"k", 2}}, manifest_, kAlice);
  });
  child.write_line("go");
  const auto reply = child.read_line(120s);
  ASSERT_TRUE(reply && reply->starts_with("ok ")) << reply.value_or("no reply");
  auto stored = mine.get();
  ASSERT_TRUE(stored) << stored.error().message();

  const std::vector<std::string> both{"FromChild", "FromParent"};
  EXPECT_EQ(project_names(copy_of("alice", kAdminPass)), both);
  // The session in this process also lists the child's project, so its store merged what was on
  // disk rather than overwriting it.
  EXPECT_EQ(project_names(manifest_), both) << "the session holds what it wrote";
  for (const auto& project : both) {
    EXPECT_TRUE(vault_.get_config({project, "prod"}, manifest_, {"alice", kAdminPass})) << project;
  }
}

// "manifest_" matches any user's copy, so the child stops at the first manifest file it touches.
TEST_F(ConcurrentChangesTest, UsersAddedByTwoWindowsAreAllListedAndRemovable) {
  auto child = window("alice", kAdminPass, "manifest_", "add_user",
                      {{"username", "carol"}, {"role", "admin"}, {"newPassphrase", "carol pass"}});
  ASSERT_EQ(child.read_line(120s), "paused");
  auto mine = std::async(std::launch::async, [&] {
    return vault_.add_user("bob", models::Role::Viewer, "bob pass", manifest_, kAlice);
  });
  child.write_line("go");
  const auto reply = child.read_line(120s);
  ASSERT_TRUE(reply && reply->starts_with("ok ")) << reply.value_or("no reply");
  auto added = mine.get();
  ASSERT_TRUE(added) << added.error().message();

  // Every user who can unlock is one the admin lists.
  const std::vector<std::string> all{"alice", "carol", "bob"};
  // Sorted because the order of users depends on which process got through first.
  auto listed = user_names(copy_of("alice", kAdminPass));
  std::sort(listed.begin(), listed.end());
  auto expected = all;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(vault_.load_manifest("carol", "carol pass"));
  EXPECT_TRUE(vault_.load_manifest("bob", "bob pass"));
  // And the admin reaches both with a removal.
  EXPECT_TRUE(vault_.remove_user("carol", manifest_, kAlice));
  // Each removal succeeds only if the user appears in the copy that the change opened.
  EXPECT_TRUE(vault_.remove_user("bob", manifest_, kAlice));
  EXPECT_EQ(user_names(copy_of("alice", kAdminPass)), std::vector<std::string>{"alice"});
}

// Bob's session is opened before another process removes him. His stale session must then be
// refused without writing anything.
TEST_F(ConcurrentChangesTest, AnAdminRemovedWhileHerSessionIsOpenCanChangeNothing) {
  ASSERT_TRUE(vault_.add_user("bob", models::Role::Admin, "bob pass", manifest_, kAlice));
  OpenManifest bobs_session = copy_of("bob", "bob pass");

  auto child = window("alice", kAdminPass, "-", "remove_user", {{"username", "bob"}});
  const auto reply = child.read_line(120s);
  ASSERT_TRUE(reply && reply->starts_with("ok ")) << reply.value_or("no reply");
  EXPECT_EQ(child.wait(), 0);

  // A snapshot of the whole tree, so the check below catches any file that gets written.
  const auto before = testing::list_tree(dir_.str());
  auto stored = vault_.store_config({"Bobs", "prod"}, json{{"k", 1}}, bobs_session, {"bob", "bob pass"});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "User not found: bob");
  EXPECT_EQ(testing::list_tree(dir_.str()), before) << "nothing written";
  EXPECT_FALSE(vault_.load_manifest("bob", "bob pass"));
}

TEST_F(ConcurrentChangesTest, AChangeOpensTheCopyAgainOnlyWhenAnotherProcessReplacedIt) {
  // Measures how many key derivations one change costs, as the difference in a global counter.
  const auto derivations_of = [](auto&& change) {
    const auto start = crypto::detail::key_derivations_run();
    change();
    return crypto::detail::key_derivations_run() - start;
  };
  // Shared-key form: a store seals the copy (one derivation) and nothing else.
  EXPECT_EQ(derivations_of([&] {
              ASSERT_TRUE(vault_.store_config({"A", "prod"}, json{{"k", 1}}, manifest_, kAlice));
            }),
            1u);
  auto child = window("alice", kAdminPass, "-", "store_config",
                      {{"project", "B"}, {"environment", "prod"}, {"jsonContent", R"({"k":2})"}});
  const auto reply = child.read_line(120s);
  ASSERT_TRUE(reply && reply->starts_with("ok ")) << reply.value_or("no reply");
  EXPECT_EQ(child.wait(), 0);
  // The copy changed on disk: opening it again costs one more.
  EXPECT_EQ(derivations_of([&] {
              ASSERT_TRUE(vault_.store_config({"C", "prod"}, json{{"k", 3}}, manifest_, kAlice));
            }),
            2u);
  // The session picked up B, written by the child, when it opened the copy again.
  EXPECT_EQ(project_names(manifest_), (std::vector<std::string>{"A", "B", "C"}));
  // The copy on disk is now the one this process wrote, so only the sealing is paid for.
  EXPECT_EQ(derivations_of([&] {
              ASSERT_TRUE(vault_.store_config({"D", "prod"}, json{{"k", 4}}, manifest_, kAlice));
            }),
            1u);
}

}  // namespace
}  // namespace tavrenok::vault
