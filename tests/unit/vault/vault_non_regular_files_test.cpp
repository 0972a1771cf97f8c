// Pipes, endless devices and oversized files where a vault file should be. Each read runs in a
// child process whose answer is awaited with a bound, so a read that never ends fails the test
// instead of hanging it, and the child is killed when the test ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "models/json_io.hpp"
#include "unit/vault/child_process_support.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using testing::ChildProcess;
using testing::kAdminPass;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// Far beyond what a refused read takes on a loaded machine; a read that blocks or runs on
// without end never answers at all.
constexpr auto kAnswerBound = std::chrono::seconds(60);

struct Planted {
  const char* label;
  std::function<void(const std::string& path)> plant;
  std::function<std::string(const std::string& path)> refusal;
};

std::vector<Planted> planted_kinds() {
  return {
      {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [](const std::string& path) { return "IO error: " + path + " is not a regular file"; }},
      {"link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       [](const std::string& path) {
         return "IO error: " + path + " is a symbolic link, and links inside the vault are not followed";
       }},
      {"file over the size bound",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_GE(fd, 0);
         // Sparse: takes no room on disk.
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxVaultFileSize) + 1), 0);
         ::close(fd);
       },
       [](const std::string& path) { return "IO error: " + path + " is larger than 256 MiB"; }},
  };
}

// The child's one answer line: "ok JSON" or "err JSON" for a command, or the opening's error.
std::string answer_of(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  auto line = child.read_line(kAnswerBound);
  return line ? *line : "<no answer>";
}

class VaultSpecialFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        vault_.store_config({"App", "dev"}, nlohmann::json{{"k", 1}}, manifest_, {"alice", kAdminPass}));
  }
  std::vector<std::string> command(const std::string& name, const nlohmann::json& args) const {
    return {
        testing::vault_child_path(), "command", vault_.path(), "alice", kAdminPass, "-", name, args.dump()};
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(VaultSpecialFilesTest, ConfigurationReadsRefuseAndSearchSkips) {
  const std::string file = vault_.config_dir({"App", "dev"}) + "/config.enc";
  for (const auto& kind : planted_kinds()) {
    SCOPED_TRACE(kind.label);
    fs::remove(file);
    kind.plant(file);
    EXPECT_EQ(answer_of(command("get_config", {{"project", "App"}, {"environment", "dev"}})),
              "err " + models::json_string(kind.refusal(file)));
    EXPECT_EQ(answer_of(command("search_configs", {{"query", "k"}})), "ok []");
  }
}

TEST_F(VaultSpecialFilesTest, UnlockRefusesTheCopy) {
  const std::string copy = vault_.manifest_path("alice");
  for (const auto& kind : planted_kinds()) {
    SCOPED_TRACE(kind.label);
    fs::remove(copy);
    kind.plant(copy);
    // The child opens the copy as unlocking does, and prints why it could not.
    EXPECT_EQ(answer_of(command("get_config", {{"project", "App"}, {"environment", "dev"}})),
              kind.refusal(copy));
  }
}

}  // namespace
}  // namespace tavrenok::vault
