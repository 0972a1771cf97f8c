// Commands while the vault folder is taken away under an open session, and while the user's own
// manifest copy is changed outside the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "integration/dispatch_support.hpp"

namespace tavrenok {
namespace {

namespace fs = std::filesystem;
using testing_support::err;
using testing_support::snapshot;
using testing_support::TempFolder;

struct Call {
  const char* cmd;
  nlohmann::json args;
};

// Every command that reaches the vault folder, each with arguments it would succeed with.
std::vector<Call> vault_calls(const std::string& vault) {
  return {
      {"get_config", {{"project", "p"}, {"environment", "dev"}}},
      {"store_config", {{"project", "p"}, {"environment", "dev"}, {"jsonContent", R"({"k":2})"}}},
      {"update_property",
       {{"project", "p"}, {"environment", "dev"}, {"propertyKey", "k"}, {"newValue", "3"}}},
      {"delete_property", {{"project", "p"}, {"environment", "dev"}, {"propertyKey", "k"}}},
      {"update_config_raw", {{"project", "p"}, {"environment", "dev"}, {"jsonContent", R"({"k":4})"}}},
      {"rename_project", {{"oldName", "p"}, {"newName", "q"}}},
      {"delete_environment", {{"project", "p"}, {"environment", "dev"}}},
      {"search_configs", {{"query", "k"}}},
      {"add_user", {{"username", "newcomer"}, {"role", "viewer"}, {"newPassphrase", "pnewcomer"}}},
      {"remove_user", {{"username", "vera"}}},
      // Last: a failed unlock may end the session the others use.
      {"unlock_vault", {{"vaultPath", vault}, {"username", "alice"}, {"passphrase", "pa"}}},
  };
}

class UnreachableVault : public testing_support::FourUserVault {
 protected:
  void SetUp() override {
    FourUserVault::SetUp();
    const auto stored =
        call("store_config", {{"project", "p"}, {"environment", "dev"}, {"jsonContent", R"({"k":1})"}});
    ASSERT_TRUE(stored.starts_with("{\"ok\":")) << stored;
  }

  TempFolder aside;
};

TEST_F(UnreachableVault, EveryCommandSaysTheFolderCannotBeReachedAndWhy) {
  const std::string vault = dir.str();
  const std::string dot_vault = vault + "/.vault";
  const std::string gone = "No such file or directory (os error 2)";
  const std::string not_folder = "Not a directory (os error 20)";
  struct Case {
    const char* label;
    // Takes the folder away; what it moved is put back by the test afterwards.
    std::function<void()> take_away;
    std::function<void()> put_back;
    std::string reason;
    std::string unlock_refusal;  // what unlock says instead, when it does not see the vault
  };
  const fs::path moved = aside.path() / "vault";
  const Case cases[] = {
      {"vault folder moved away", [&] { fs::rename(vault, moved); }, [&] { fs::rename(moved, vault); }, gone,
       err("Vault not found at: " + vault)},
      {"vault folder replaced by a file",
       [&] {
         fs::rename(vault, moved);
         std::ofstream(vault) << "not a folder";
       },
       [&] {
         fs::remove(vault);
         fs::rename(moved, vault);
       },
       not_folder, err("IO error: cannot read the folder " + vault + ": " + not_folder)},
      // Root reads any folder whatever its permissions, so a file stands in for an unreadable .vault.
      {".vault replaced by a file",
       [&] {
         fs::rename(dot_vault, moved);
         std::ofstream(dot_vault) << "not a folder";
       },
       [&] {
         fs::remove(dot_vault);
         fs::rename(moved, dot_vault);
       },
       not_folder, ""},
  };
  for (const auto& c : cases) {
    sign_in("alice");
    c.take_away();
    const std::string unreachable = "IO error: cannot reach the vault folder " + dot_vault + ": " + c.reason;
    for (const auto& [cmd, args] : vault_calls(vault)) {
      const bool unlock = std::string_view(cmd) == "unlock_vault";
      const std::string expected = unlock && !c.unlock_refusal.empty() ? c.unlock_refusal : err(unreachable);
      EXPECT_EQ(call(cmd, args), expected) << c.label << ": " << cmd;
    }
    c.put_back();
  }
  // Nothing was changed while the folder was away.
  sign_in("alice");
  EXPECT_NE(call("get_config", {{"project", "p"}, {"environment", "dev"}}).find(R"("data":{"k":1})"),
            std::string::npos);
}

TEST_F(UnreachableVault, OwnCopyChangedDuringASessionIsReportedAsDamagedAndNothingIsWritten) {
  const fs::path copy = dir.path() / ".vault" / "manifest_alice.enc";
  const std::string sealed = snapshot(dir.path()).at(".vault/manifest_alice.enc");
  const std::string damaged =
      err("IO error: the manifest copy of 'alice' cannot be opened: it was changed or damaged outside the "
          "program");
  struct Damage {
    const char* label;
    std::string content;
  };
  const Damage damages[] = {
      {"cut in half", sealed.substr(0, sealed.size() / 2)},
      {"another user's copy", snapshot(dir.path()).at(".vault/manifest_eddie.enc")},
      {"one byte changed",
       [&] {
         std::string changed = sealed;
         changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
         return changed;
       }()},
  };
  for (const auto& damage : damages) {
    sign_in("alice");
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << damage.content;
    const auto before = snapshot(dir.path());
    for (const auto& [cmd, args] : vault_calls(dir.str())) {
      const std::string_view name = cmd;
      if (name == "get_config" || name == "search_configs" || name == "unlock_vault") {
        continue;  // they read no copy during the session
      }
      EXPECT_EQ(call(cmd, args), damaged) << damage.label << ": " << cmd;
    }
    EXPECT_EQ(snapshot(dir.path()), before) << damage.label;
    // Unlocking opens the copy with a passphrase not yet known to be right.
    EXPECT_EQ(call("unlock_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}}),
              err("Invalid passphrase"))
        << damage.label;
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << sealed;
  }
}

}  // namespace
}  // namespace tavrenok
