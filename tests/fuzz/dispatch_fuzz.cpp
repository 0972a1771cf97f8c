// libFuzzer target: random command names and argument bodies against an open vault in a
// temporary folder. Whatever the calls do, nothing may crash, and afterwards the vault must
// still unlock and every configuration its manifest lists must still read.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tavrenok::commands::AppState;
using tavrenok::commands::CallBody;
using tavrenok::commands::dispatch;

// Names and keys come from the dispatcher's own table, so a command or key added there is fuzzed too.
const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& command : tavrenok::commands::command_table()) list.emplace_back(command.name);
    return list;
  }();
  return names;
}

const std::vector<std::string>& argument_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> list;
    for (const auto& command : tavrenok::commands::command_table()) {
      for (const auto& key : command.keys) {
        if (std::find(list.begin(), list.end(), key.name) == list.end()) list.emplace_back(key.name);
      }
    }
    return list;
  }();
  return keys;
}

// Keys whose value the table takes as a JSON boolean.
bool is_boolean_key(const std::string& name) {
  for (const auto& command : tavrenok::commands::command_table()) {
    for (const auto& key : command.keys) {
      if (key.boolean && key.name == name) return true;
    }
  }
  return false;
}

template <typename T>
const T& pick(FuzzedDataProvider& data, const std::vector<T>& list) {
  return list[data.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
}

constexpr std::array<const char*, 40> kTexts{"App",        "app",       "APP",
                                             "Other",      "dev",       "DEV",
                                             "production", "uat",       "",
                                             ".",          "..",        "a/b",
                                             "a\\b",       " App ",     "alice",
                                             "ALICE",      "eddie",     "pa",
                                             "pe",         "admin",     "Editor",
                                             "viewer",     "developer", "nobody",
                                             "db",         "db:host",   "a:b",
                                             "servers:1",  ":",         "x::y",
                                             "{}",         "[1,2]",     "{\"db\":{\"host\":\"h\"},\"e\":{}}",
                                             "{\"a\":",    "1e400",     "null",
                                             "\"s\"",      "{} {}",     "\xc3\x89t\xc3\xa9",
                                             "I\xcc\x87"};

fs::path g_root;
// The id of the other version of App / dev that seed() plants.
std::string g_version_id;

// Turns arbitrary bytes into valid UTF-8, as every string the bridge hands over is.
std::string utf8_text(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xc0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return text;
}

std::string vault_path(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return (g_root / "work").string();
    case 1:
      return (g_root / "work").string() + "/";
    case 2:
      return (g_root / "work" / ".vault" / "configs").string();
    case 3:
      return "";  // relative to the working folder, which is the root
    default: {
      // Only plain names: the fuzzer must not create vaults outside its root.
      std::string name;
      for (char c : data.ConsumeRandomLengthString(8))
        name += static_cast<char>('a' + (static_cast<unsigned char>(c) % 26));
      return (g_root / ("v" + name)).string();
    }
  }
}

std::string text(FuzzedDataProvider& data, const std::string& command, const std::string& key) {
  if (key == "vaultPath") return vault_path(data);
  if (key == "username" && command == "unlock_vault") {
    // Sessions stay with the two seeded users (or none): a user the fuzzer added could change
    // the vault behind the admin's copy, and the check below reads through that copy.
    return data.PickValueInArray({"alice", "ALICE", "eddie", "", "a/b"});
  }
  if (key == "id" && data.ConsumeBool()) return g_version_id;
  if (data.ConsumeBool()) return data.PickValueInArray(kTexts);
  if (data.ConsumeIntegralInRange(0, 15) == 0) {
    // Deep nesting and long key paths.
    const auto depth = data.ConsumeIntegralInRange<std::size_t>(100, 200);
    return data.ConsumeBool() ? std::string(depth, '[') + std::string(depth, ']') : [&] {
      std::string path = "n";
      for (std::size_t i = 0; i < depth; ++i) path += ":n";
      return path;
    }();
  }
  return utf8_text(data.ConsumeRandomLengthString(64));
}

json value(FuzzedDataProvider& data, const std::string& command, const std::string& key) {
  if (is_boolean_key(key) && data.ConsumeBool()) return data.ConsumeBool();
  switch (data.ConsumeIntegralInRange(0, 11)) {
    case 0:
      return nullptr;
    case 1:
      return data.ConsumeBool();
    case 2:
      return data.ConsumeIntegral<std::int64_t>();
    case 3:
      return data.ConsumeFloatingPoint<double>();
    case 4:
      return json::array({text(data, command, key)});
    case 5:
      return json{{key, text(data, command, key)}};
    default:
      return text(data, command, key);
  }
}

CallBody body(FuzzedDataProvider& data, const std::string& command) {
  switch (data.ConsumeIntegralInRange(0, 9)) {
    case 0:
      return data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange(0, 16));
    case 1: {
      auto parsed = json::parse(utf8_text(data.ConsumeRandomLengthString(128)), nullptr, false);
      return parsed.is_discarded() ? json::object() : parsed;
    }
    default: {
      json args = json::object();
      const auto count = data.ConsumeIntegralInRange(0, 5);
      for (int i = 0; i < count; ++i) {
        const std::string key = pick(data, argument_keys());
        args[key] = value(data, command, key);
      }
      return args;
    }
  }
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

json call(AppState& state, const std::string& name, json args) {
  const auto reply = dispatch(state, name, CallBody{std::move(args)});
  if (!reply) fail("a command was not found", name);
  return json{{reply->ok ? "ok" : "err", json::parse(reply->json)}};
}

void seed(AppState& state) {
  const auto work = (g_root / "work").string();
  call(state, "init_vault", {{"vaultPath", work}, {"username", "alice"}, {"passphrase", "pa"}});
  call(state, "add_user", {{"username", "eddie"}, {"role", "editor"}, {"newPassphrase", "pe"}});
  call(state, "store_config",
       {{"project", "App"},
        {"environment", "dev"},
        {"jsonContent", R"({"db":{"host":"h","port":1},"e":{},"a:b":2})"}});
  call(state, "store_config", {{"project", "App"}, {"environment", "production"}, {"jsonContent", "[1,2]"}});
  call(state, "store_config",
       {{"project", "Other"}, {"environment", "uat"}, {"jsonContent", R"({"servers":[1]})"}});
  // An older App / dev beside the current one, as a sync tool keeps it.
  const auto dev = g_root / "work/.vault/configs/app/dev";
  const auto older = dev / "config (conflicted copy).enc";
  fs::copy_file(dev / "config.enc", older, fs::copy_options::overwrite_existing);
  call(state, "update_config_raw",
       {{"project", "App"}, {"environment", "dev"}, {"jsonContent", R"({"db":{"host":"other"}})"}});
  const auto read = call(state, "get_config", {{"project", "App"}, {"environment", "dev"}});
  if (!read.contains("ok") || read["ok"]["other_versions"].size() != 1) {
    fail("the planted version is not listed", read.dump());
  }
  g_version_id = read["ok"]["other_versions"][0]["id"];
}

// The vault unlocks for its admin and every configuration that the admin's copy lists reads.
void check_vault_intact() {
  AppState checker;
  const auto opened =
      call(checker, "unlock_vault",
           {{"vaultPath", (g_root / "work").string()}, {"username", "alice"}, {"passphrase", "pa"}});
  if (!opened.contains("ok")) fail("the vault no longer unlocks", opened.dump());
  for (const auto& project : opened["ok"]["projects"]) {
    for (const auto& environment : project["environments"]) {
      const auto read =
          call(checker, "get_config", {{"project", project["name"]}, {"environment", environment["name"]}});
      if (!read.contains("ok")) fail("a listed configuration no longer reads", read.dump());
    }
  }
}

bool changes_the_vault(const std::string& name) {
  return name != "check_vault" && name != "lock_vault" && name != "get_session" && name != "get_config" &&
         name != "search_configs" && name != "list_users" && name != "unlock_vault";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tavrenok-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_root = pattern;
  if (chdir(pattern) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static AppState state;
  static bool seeded = [] {
    seed(state);
    return true;
  }();
  (void)seeded;

  FuzzedDataProvider data(bytes, size);
  bool changing = false;
  for (int calls = data.ConsumeIntegralInRange(1, 4); calls > 0 && data.remaining_bytes() > 0; --calls) {
    std::string name =
        data.ConsumeBool() ? pick(data, command_names()) : utf8_text(data.ConsumeRandomLengthString(20));
    const auto reply = dispatch(state, name, body(data, name));
    if (reply) {
      if (json::parse(reply->json, nullptr, false).is_discarded())
        fail("a reply is not one JSON value", reply->json);
      // A call refused while decoding never reached the vault.
      const bool ran = !reply->json.starts_with("\"invalid args");
      changing = changing || (ran && changes_the_vault(name));
    }
  }
  if (!changing) return 0;

  // An admin may legitimately remove their own record; then the vault starts over.
  AppState probe;
  const auto opened =
      call(probe, "unlock_vault",
           {{"vaultPath", (g_root / "work").string()}, {"username", "alice"}, {"passphrase", "pa"}});
  if (opened.contains("err") && opened["err"] == "User not found: alice") {
    fs::remove_all(g_root / "work");
    seed(state);
  }
  check_vault_intact();
  return 0;
}
