// Eight windows, four admins and four editors, change one vault at once for a while: each sets its
// own keys of two shared configurations, and each admin stores a project of its own. Afterwards
// every change answered "ok" is there and every user still unlocks. On a loaded machine a change
// may wait out the lock's bound and be refused as busy: a clear refusal that changed nothing, which
// the values read back would show otherwise.
//
// TAVRENOK_SOAK_SECONDS sets how long the windows run (10 by default; 60 or more by hand).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "unit/vault/child_process_support.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::kAdminPass;

int soak_seconds() {
  const char* text = std::getenv("TAVRENOK_SOAK_SECONDS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 10;
}

struct Window {
  std::string user;
  std::string passphrase;
  models::Role role;
};

TEST(SoakTest, EightWindowsAtOnceLoseNoChangeAnsweredOk) {
  testing_support::TempFolder dir;
  const Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  const Actor alice{"alice", kAdminPass};
  std::vector<Window> windows{{"alice", kAdminPass, models::Role::Admin}};
  for (int i = 1; i < 4; ++i)
    windows.push_back({"admin" + std::to_string(i), "admin pass", models::Role::Admin});
  for (int i = 0; i < 4; ++i)
    windows.push_back({"editor" + std::to_string(i), "editor pass", models::Role::Editor});
  for (const auto& [project, environment] : {std::pair{"Shared", "prod"}, {"Team", "dev"}}) {
    ASSERT_TRUE(vault.store_config({project, environment}, json::object(), manifest, alice));
  }
  for (const auto& w : windows) {
    if (w.user != "alice") {
      ASSERT_TRUE(vault.add_user(w.user, w.role, w.passphrase, manifest, alice));
    }
  }

  const int seconds = soak_seconds();
  std::vector<std::unique_ptr<testing::ChildProcess>> children;
  children.reserve(windows.size());
  for (const auto& w : windows) {
    children.push_back(std::make_unique<testing::ChildProcess>(std::vector<std::string>{
        testing::vault_child_path(), "soak", vault.path(), w.user, w.passphrase, std::to_string(seconds)}));
  }
  // The last value each window was told it set, per configuration and key.
  std::map<std::pair<std::string, std::string>, long> answered;
  std::size_t changes = 0;
  std::size_t busy = 0;
  const std::string busy_line =
      R"(refused "IO error: the vault is busy: another program holds its lock; try again")";
  for (std::size_t i = 0; i < children.size(); ++i) {
    for (;;) {
      const auto line = children[i]->read_line(std::chrono::seconds(seconds) + 120s);
      ASSERT_TRUE(line) << windows[i].user << " stopped answering";
      if (*line == "done") break;
      if (*line == busy_line) {
        ++busy;
        continue;
      }
      ASSERT_TRUE(line->starts_with("set ")) << windows[i].user << ": " << *line;
      std::istringstream fields(line->substr(4));
      std::string where, key;
      long value = 0;
      fields >> where >> key >> value;
      answered[{where, key}] = value;
      ++changes;
    }
    EXPECT_EQ(children[i]->wait(), 0) << windows[i].user;
  }
  std::cout << "soak: " << changes << " changes answered ok and " << busy << " refused as busy in " << seconds
            << " s by " << windows.size() << " windows" << std::endl;
  EXPECT_GT(changes, windows.size());

  for (const auto& [where_key, value] : answered) {
    const auto& [where, key] = where_key;
    const auto slash = where.find('/');
    auto entry =
        vault.get_config({where.substr(0, slash), where.substr(slash + 1)}, manifest, {"alice", kAdminPass});
    ASSERT_TRUE(entry) << where << ": " << entry.error().message();
    EXPECT_EQ(entry->data.value(key, json()), json(value)) << where << " " << key;
  }
  for (const auto& w : windows) {
    auto copy = vault.load_manifest(w.user, w.passphrase);
    ASSERT_TRUE(copy) << w.user << " cannot unlock: " << copy.error().message();
    if (w.role == models::Role::Admin && answered.contains({"Own-" + w.user + "/prod", "n"})) {
      bool lists_own = false;
      for (const auto& project : copy->projects) lists_own = lists_own || project.name == "Own-" + w.user;
      EXPECT_TRUE(lists_own) << w.user << "'s copy does not list the project it stored";
    }
  }
}

}  // namespace
}  // namespace tavrenok::vault
