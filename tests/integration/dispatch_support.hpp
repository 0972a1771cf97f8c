#pragma once

// Helpers for driving the command layer through its dispatcher, in-process or through the
// tavrenok-dispatch executable, with vault folders in temporary directories.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "models/timestamp.hpp"
#include "support/temp_folder.hpp"

namespace tavrenok::testing_support {

// One call and the line it must be answered with: {"ok":REPLY} or {"err":ERROR}.
// "{V}" in the arguments and in the expected line stands for the vault folder's path.
struct Step {
  std::string cmd;
  std::string args;  // JSON text of the argument object
  std::string expected;
};

// The line the driver would write for this call, made in-process.
std::string call(commands::AppState& state, std::string_view cmd, const nlohmann::json& args);

// Replaces the random and secret-derived parts of a reply: "id" and "passphrase_fingerprint"
// values become "<ID>" and "<FP>".
std::string normalize(std::string line);

std::string substitute(std::string text, std::string_view placeholder, std::string_view value);

// Runs the steps in order against `state`, reporting each mismatch with its position.
void run_steps(commands::AppState& state, const std::string& vault_path, const std::vector<Step>& steps);

// Feeds `input` to a fresh tavrenok-dispatch and returns its output lines and exit status.
struct DriverRun {
  std::vector<std::string> lines;
  int status = -1;
};
DriverRun run_driver(const std::string& input);

// The fixed time every test clock reads: 2031-03-01T09:30:12.345678Z.
models::Timestamp fixed_time();

// A vault at the temporary folder ("{V}") with alice (admin, "pa"), eddie (editor, "peddie"),
// vera (viewer, "pvera") and dev (developer, "pdev"), opened by alice, under the fixed clock.
class FourUserVault : public ::testing::Test {
 protected:
  void SetUp() override;
  void run(const std::vector<Step>& steps) { run_steps(state, dir.str(), steps); }
  // Opens a session for one of the four; the passphrase is "p" and the name ("pa" for alice).
  void sign_in(const std::string& name);
  // Alice removes the user and adds them again with the same role and passphrase: a user's copy
  // lists the configurations stored before it was written, and no others.
  void add_again(const std::string& name, const std::string& role);
  std::string call(std::string_view cmd, const nlohmann::json& args) {
    return testing_support::call(state, cmd, args);
  }

  TempFolder dir;
  models::ScopedClock clock{fixed_time};
  commands::AppState state;
};

// {"err":MESSAGE} with the message as a JSON string.
std::string err(const std::string& message);

// Every file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

// The argument object of a call on one configuration with one more text member.
std::string config_args(const std::string& project, const std::string& environment,
                        const std::string& key = {}, const std::string& value = {});

}  // namespace tavrenok::testing_support
