/*
 * Turns dispatcher replies into the one-line {"ok":...} or {"err":...} text the driver prints,
 * checks lists of steps against expected lines after masking ids and fingerprints, runs the
 * tavrenok-dispatch executable over an input file in a temporary folder, and builds the four-user
 * fixture. call is the common path: run_steps, the FourUserVault methods and the tests all go
 * through it, and normalize only sees text that call has framed. SetUp must run init_vault before
 * any add_user, because each addition depends on alice's session already being open in state.
 */
#include "integration/dispatch_support.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "commands/dispatcher.hpp"
#include "models/json_io.hpp"

namespace tavrenok::testing_support {

// An empty optional means the name matched no command; it is framed as an error with the
// dispatcher's own not-found text, so in-process lines read like the driver's.
std::string call(commands::AppState& state, std::string_view cmd, const nlohmann::json& args) {
  const auto reply = commands::dispatch(state, cmd, commands::CallBody{args});
  if (!reply) return "{\"err\":" + commands::command_not_found_json(cmd) + "}";
  return std::string(reply->ok ? "{\"ok\":" : "{\"err\":") + reply->json + "}";
}

std::string normalize(std::string line) {
  // Both patterns are static, so they are compiled once and reused by every later call; ids are
  // matched as 36 characters of lowercase hex digits and hyphens.
  static const std::regex id(R"re("id":"[0-9a-f-]{36}")re");
  // Twenty-two Base64 characters followed by "==" is the encoding of exactly 16 bytes.
  static const std::regex fingerprint(R"re("passphrase_fingerprint":"[A-Za-z0-9+/]{22}==")re");
  line = std::regex_replace(line, id, R"("id":"<ID>")");
  return std::regex_replace(line, fingerprint, R"("passphrase_fingerprint":"<FP>")");
}

std::string substitute(std::string text, std::string_view placeholder, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself holds the placeholder is
  // not expanded again: "{V}" with value "a{V}" gives "a{V}", and the next search from position 4
  // finds nothing.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

void run_steps(commands::AppState& state, const std::string& vault_path, const std::vector<Step>& steps) {
  // The path goes into JSON texts, so it is substituted in its escaped form.
  const auto escaped = models::json_string(vault_path);
  // Strips the two quotes that json_string adds, keeping the escaped body so it can sit inside
  // quoted strings in args and expected; for example, a backslash in the path appears doubled.
  const auto inner = std::string_view(escaped).substr(1, escaped.size() - 2);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    // Arguments are parsed only after substitution, so a path that needs escapes still yields
    // valid JSON; a parse error throws and ends the remaining steps.
    const auto args = nlohmann::json::parse(substitute(step.args, "{V}", inner));
    // Only the reply is normalized; expected lines already carry <ID> and <FP> where they apply.
    EXPECT_EQ(normalize(call(state, step.cmd, args)), substitute(step.expected, "{V}", inner))
        << "step " << i << ": " << step.cmd << " " << step.args;
  }
}

DriverRun run_driver(const std::string& input) {
  TempFolder dir;
  const auto in = dir.path() / "in.jsonl";
  std::ofstream(in, std::ios::binary) << input;
  // stdin comes from the file, so the driver sees the input byte for byte, including a last line
  // that has no line break.
  const std::string command = std::string(TAVRENOK_BIN_DIR) + "/tavrenok-dispatch < '" + in.string() + "'";
  DriverRun run;
  FILE* out = popen(command.c_str(), "r");
  // If the process cannot be started, lines stays empty and status stays at -1.
  if (out == nullptr) return run;
  std::string line;
  // Lines are split on '\n' only; text after the last break is kept just below, but no empty line
  // is added after a trailing break.
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
    if (c == '\n') {
      run.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) run.lines.push_back(line);
  const int status = pclose(out);
  // A process that ended without exiting normally, for example by a signal, reports -1 instead of
  // an exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Every ScopedClock built on this function reads the same instant, which keeps the timestamps in
// replies stable from run to run.
models::Timestamp fixed_time() { return models::parse_rfc3339("2031-03-01T09:30:12.345678Z").value(); }

void FourUserVault::SetUp() {
  const auto created =
      call("init_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pa"}});
  ASSERT_TRUE(created.starts_with("{\"ok\":")) << created;
  // Each added user's passphrase is "p" followed by the name, which sign_in and add_again rebuild
  // in the same way.
  for (const auto& [name, role] : {std::pair{"eddie", "editor"}, {"vera", "viewer"}, {"dev", "developer"}}) {
    const auto reply =
        call("add_user", {{"username", name}, {"role", role}, {"newPassphrase", std::string("p") + name}});
    ASSERT_TRUE(reply.starts_with("{\"ok\":")) << reply;
  }
}

void FourUserVault::add_again(const std::string& name, const std::string& role) {
  sign_in("alice");
  // Removing and adding users takes an admin session, which is why alice signs in first.
  ASSERT_EQ(call("remove_user", {{"username", name}}), "{\"ok\":null}");
  const auto reply =
      call("add_user", {{"username", name}, {"role", role}, {"newPassphrase", std::string("p") + name}});
  ASSERT_TRUE(reply.starts_with("{\"ok\":")) << reply;
}

void FourUserVault::sign_in(const std::string& name) {
  const auto passphrase = name == "alice" ? std::string("pa") : "p" + name;
  const auto reply =
      call("unlock_vault", {{"vaultPath", dir.str()}, {"username", name}, {"passphrase", passphrase}});
  ASSERT_TRUE(reply.starts_with("{\"ok\":")) << reply;
}

std::string err(const std::string& message) { return "{\"err\":" + models::json_string(message) + "}"; }

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Keys are paths relative to root, so two folders with the same layout compare equal; folders
    // are stored as "<folder>" so that adding or removing an empty one still shows.
    files[std::filesystem::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<folder>";
  }
  return files;
}

std::string config_args(const std::string& project, const std::string& environment, const std::string& key,
                        const std::string& value) {
  nlohmann::json args{{"project", project}, {"environment", environment}};
  // With an empty key only project and environment are set, which is what the default arguments
  // produce.
  if (!key.empty()) args[key] = value;
  return args.dump();
}

}  // namespace tavrenok::testing_support
