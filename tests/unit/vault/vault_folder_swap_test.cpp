// .vault itself exchanged, over and over, with a link to a look-alike folder elsewhere while
// changing operations run: whatever each operation answers, nothing outside the vault changes,
// and a lock held by someone else makes an operation give up after a bounded wait.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "base/file_descriptor.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// The acting admin used by every command and every setup step in this file.
const Actor kAlice{"alice", kAdminPass};

template <typename R>
std::optional<std::string> error_of(const R& result) {
  // Reduces any result to its error text, or to nullopt on success, so commands with different
  // result types share one Command signature.
  return result ? std::nullopt : std::optional<std::string>(result.error().message());
}

struct Command {
  const char* name;
  std::function<std::optional<std::string>(const Vault&, OpenManifest&, int round)> run;
};

// The round number gives each call its own target: dev0, user0 and bob0 for round 0. The test
// creates dev0..dev2 and bob0..bob2 beforehand, so delete and remove have something to act on in
// each round.
std::vector<Command> changing_commands() {
  return {
      {"store",
       [](const Vault& v, OpenManifest& m, int round) {
         return error_of(
             v.store_config({"App", "dev" + std::to_string(round)}, json{{"k", round}}, m, kAlice));
       }},
      {"replace",
       [](const Vault& v, OpenManifest& m, int round) {
         return error_of(v.replace_config({"App", "dev"}, json{{"k", round}}, m, kAlice));
       }},
      {"edit",
       [](const Vault& v, OpenManifest& m, int round) {
         const ConfigEdit edit = [round](models::ConfigEntry& entry) -> Status<VaultError> {
           entry.data["edited"] = round;
           return Unit{};
         };
         return error_of(v.edit_config({"App", "dev"}, edit, m, kAlice));
       }},
      {"rename project",
       [](const Vault& v, OpenManifest& m, int round) {
         // Even rounds rename App to Renamed and odd rounds rename it back. A refused round can
         // leave the next rename without its source, which the test accepts because answers are
         // ignored.
         return error_of(v.rename_project(round % 2 == 0 ? "App" : "Renamed",
                                          round % 2 == 0 ? "Renamed" : "App", m, kAlice));
       }},
      {"delete environment",
       [](const Vault& v, OpenManifest& m, int round) {
         return error_of(v.delete_environment({"App", "dev" + std::to_string(round)}, m, kAlice));
       }},
      {"add user",
       [](const Vault& v, OpenManifest& m, int round) {
         return error_of(
             v.add_user("user" + std::to_string(round), models::Role::Editor, "their passphrase", m, kAlice));
       }},
      {"remove user",
       [](const Vault& v, OpenManifest& m, int round) {
         return error_of(v.remove_user("bob" + std::to_string(round), m, kAlice));
       }},
  };
}

// Exchanges two entries atomically, as often as it can until told to stop (and at most a bounded
// number of times), and leaves them as it found them.
class Exchanger {
 public:
  // The thread starts at construction. Each renameat2 call with RENAME_EXCHANGE swaps the two
  // names in one step. On the first failure the loop records errno and stops.
  Exchanger(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
    thread_ = std::thread([this] {
      int exchanges = 0;
      for (; exchanges < kMaxExchanges && !stop_.load(); ++exchanges) {
        if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) != 0) {
          failed_ = errno;
          break;
        }
      }
      // An odd count leaves the two names swapped, so one more exchange restores them: 7 exchanges
      // become 8.
      if (exchanges % 2 == 1) {
        ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
      }
      // exchanges_ and failed_ are plain ints. They are read only after join() in stop(), and the
      // join makes the thread's writes visible.
      exchanges_ = exchanges;
    });
  }
  Exchanger(const Exchanger&) = delete;
  Exchanger& operator=(const Exchanger&) = delete;
  // Stopping in the destructor keeps the thread from outliving the strings it uses.
  ~Exchanger() { stop(); }

  // Stops the thread; the number of exchanges made.
  int stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return exchanges_;
  }
  int failed() const { return failed_; }

 private:
  static constexpr int kMaxExchanges = 1'000'000;
  std::string a_;
  std::string b_;
  std::atomic<bool> stop_{false};
  int exchanges_ = 0;
  int failed_ = 0;
  std::thread thread_;
};

// For each command: build a vault, copy it outside, link to the copy, then run the command three
// times while .vault and the link are exchanged. The outside copy must match its snapshot.
// Afterward the link must still be a link and .vault a real folder.
TEST(VaultFolderSwapTest, DotVaultExchangedWithALinkDuringEachChangeTouchesNothingOutside) {
  constexpr int kRounds = 3;
  for (const auto& command : changing_commands()) {
    SCOPED_TRACE(command.name);
    TempFolder dir;
    Vault vault(dir / "v");
    OpenManifest manifest = testing::create_vault(vault);
    ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"k", 0}}, manifest, kAlice));
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_TRUE(
          vault.store_config({"App", "dev" + std::to_string(round)}, json{{"k", 1}}, manifest, kAlice));
      ASSERT_TRUE(vault.add_user("bob" + std::to_string(round), models::Role::Viewer, "bob passphrase",
                                 manifest, kAlice));
    }
    // A look-alike of the vault elsewhere, which an operation that followed the link would find
    // working and change, and the link that is exchanged with .vault.
    const std::string outside = dir / "outside";
    // The copy is taken after setup, so it holds the same users and configurations. An operation
    // that followed the link would find everything it needs there and succeed.
    fs::copy(vault.vault_dir(), outside, fs::copy_options::recursive);
    testing::write_file(outside + "/keep.txt", "someone else's file");
    ASSERT_EQ(::symlink(outside.c_str(), (dir / "link").c_str()), 0);
    const auto before = testing::tree_snapshot(outside);

    Exchanger exchanger(vault.vault_dir(), dir / "link");
    for (int round = 0; round < kRounds; ++round) {
      (void)command.run(vault, manifest, round);  // refused or done: either is sound
    }
    const int exchanges = exchanger.stop();
    EXPECT_EQ(exchanger.failed(), 0);
    // At least one exchange must have happened. It may have fallen before, between or after the
    // commands.
    EXPECT_GT(exchanges, 0);

    EXPECT_EQ(testing::tree_snapshot(outside), before);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_FALSE(fs::is_symlink(vault.vault_dir()));
  }
}

// .vault is itself a link to another vault's folder. Both a change and an unlock are refused with
// the same message, and the real vault stays as it was.
TEST(VaultFolderSwapTest, DotVaultAsALinkIsRefusedAtTheLock) {
  TempFolder dir;
  Vault real(dir / "real");
  OpenManifest manifest = testing::create_vault(real);
  fs::create_directories(dir / "v");
  ASSERT_EQ(::symlink(real.vault_dir().c_str(), (dir / "v/.vault").c_str()), 0);
  const auto before = testing::tree_snapshot(dir / "real");

  Vault linked(dir / "v");
  auto stored = linked.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "IO error: cannot reach the vault folder " + linked.vault_dir() +
                                          ": it is a symbolic link, which is not followed");
  auto opened = linked.load_manifest("alice", kAdminPass);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), stored.error().message());
  EXPECT_EQ(testing::tree_snapshot(dir / "real"), before);
}

// A separate descriptor on .vault holds a flock. An exclusive lock makes both changes and reads
// report busy. A shared lock blocks only changes. Once the lock is released, the same store
// succeeds.
TEST(VaultLockWaitTest, ALockHeldElsewhereMakesTheVaultBusyAfterTheBoundedWait) {
  const std::string busy = "IO error: the vault is busy: another program holds its lock; try again";
  struct Case {
    const char* held;
    int how;
    std::optional<std::string> change;  // what a change answers meanwhile
    std::optional<std::string> read;    // what a read answers meanwhile
  };
  const Case cases[] = {
      {"exclusive", LOCK_EX, busy, busy},
      {"shared", LOCK_SH, busy, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    TempFolder dir;
    // The duration is the bounded wait before busy is reported; 20 ms keeps each case short.
    PosixFileSystem quick(std::chrono::milliseconds(20));
    Vault vault(dir / "v", quick);
    OpenManifest manifest = testing::create_vault(vault);
    ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"k", 1}}, manifest, kAlice));
    const auto before = testing::tree_snapshot(dir / "v");

    // Another description of the folder, as another program would hold.
    base::FileDescriptor holder(::open(vault.vault_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A second open gives a separate open file description, which flock treats as a different
    // holder even within this process.
    ASSERT_TRUE(holder);
    ASSERT_EQ(::flock(holder.get(), c.how), 0);

    EXPECT_EQ(error_of(vault.store_config({"App", "qa"}, json{{"k", 2}}, manifest, kAlice)), c.change);
    EXPECT_EQ(error_of(vault.get_config({"App", "dev"}, manifest, kAlice)), c.read);
    // A store refused as busy must leave nothing behind in the vault.
    EXPECT_EQ(testing::tree_snapshot(dir / "v"), before);

    ASSERT_EQ(::flock(holder.get(), LOCK_UN), 0);
    EXPECT_EQ(error_of(vault.store_config({"App", "qa"}, json{{"k", 2}}, manifest, kAlice)), std::nullopt);
  }
}

}  // namespace
}  // namespace tavrenok::vault
