// tavrenok-vault-child: drives one vault operation in a process of its own, for the tests that
// need a second process.
//
//   tavrenok-vault-child store-loop VAULT USER PASSPHRASE ENVIRONMENTS
//       Stores configurations of "Crash"/"env<i % ENVIRONMENTS>" in a loop, forever; prints
//       "ready" once the manifest is open and "stored" after each store. Every document is {"iteration": n,
//       "payload": <n repeated>}, so a reader can tell a whole file from a torn one.
//   tavrenok-vault-child pause-store VAULT USER PASSPHRASE PROJECT ENVIRONMENT
//       Stores one configuration, but stops inside the operation, just before its manifest copy
//       is written: prints "paused", waits for a line on standard input, then finishes and prints
//       "done" (or the error).
//   tavrenok-vault-child pause-read VAULT USER PASSPHRASE PROJECT ENVIRONMENT
//       The same inside a read: stops before the configuration file is read.
//   tavrenok-vault-child command VAULT USER PASSPHRASE PAUSE_AT NAME ARGUMENTS
//       Opens a session as a window would and runs one command of the dispatcher with the JSON
//       ARGUMENTS. Unless PAUSE_AT is "-", it stops at the first read or write of a path that
//       holds PAUSE_AT as pause-store does. Prints the reply line: "ok" or "err", a blank, the JSON.
//   tavrenok-vault-child soak VAULT USER PASSPHRASE SECONDS
//       A window of USER changing the vault for SECONDS through the dispatcher: it sets its own key
//       "USER" of the shared configurations Shared/prod and Team/dev to 1, 2, 3, ...; an admin also
//       stores its own project "Own-USER"/prod as {"n": n}. Prints "set PROJECT/ENVIRONMENT KEY N"
//       for each change answered "ok", "refused TEXT" for any other answer, and "done" at the end.

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "unit/vault/wrapped_file_system.hpp"
#include "vault/file_system.hpp"
#include "vault/vault.hpp"

namespace {

using tavrenok::vault::HeldVault;
using tavrenok::vault::Vault;
using tavrenok::vault::testing::WrappedFileSystem;

// Stops at the first write or read of a path that contains `fragment` until told to go on.
class PausingFileSystem : public WrappedFileSystem {
 public:
  explicit PausingFileSystem(std::string fragment) : fragment_(std::move(fragment)) {}

  tavrenok::Status<tavrenok::vault::VaultError> write_file(const HeldVault& vault, const std::string& name,
                                                           std::string_view content) override {
    pause_at(vault.path_of(name));
    return WrappedFileSystem::write_file(vault, name, content);
  }
  tavrenok::Result<std::string, tavrenok::vault::VaultError> read_file(
      const HeldVault& vault, const std::string& name) const override {
    pause_at(vault.path_of(name));
    return WrappedFileSystem::read_file(vault, name);
  }

 private:
  void pause_at(const std::string& path) const {
    if (paused_ || fragment_ == "-" || path.find(fragment_) == std::string::npos) {
      return;
    }
    paused_ = true;
    std::cout << "paused" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }

  std::string fragment_;
  mutable bool paused_ = false;
};

int store_loop(const std::string& path, const std::string& user, const std::string& passphrase,
               int environments) {
  const Vault vault(path);
  auto manifest = vault.load_manifest(user, passphrase);
  if (!manifest) {
    std::cout << manifest.error().message() << std::endl;
    return 1;
  }
  // As a window's unlock does: the folder, not the copy, tells what exists. A store killed after
  // its configuration was in place and before its copy was written left that one unlisted.
  if (auto looked = vault.look_at_folder(*manifest, {user, passphrase}); !looked) {
    std::cout << looked.error().message() << std::endl;
    return 1;
  }
  std::cout << "ready" << std::endl;
  for (long n = 1;; ++n) {
    const std::string environment = "env" + std::to_string(n % environments);
    std::string payload;
    for (int i = 0; i < 20000; ++i) {
      payload += std::to_string(n);
    }
    nlohmann::json document{{"iteration", n}, {"payload", payload}};
    auto stored =
        vault.store_config({"Crash", environment}, std::move(document), *manifest, {user, passphrase});
    if (!stored) {
      std::cout << stored.error().message() << std::endl;
      return 1;
    }
    std::cout << "stored" << std::endl;
  }
}

int pause_in(const std::string& mode, const std::string& path, const std::string& user,
             const std::string& passphrase, const std::string& project, const std::string& environment) {
  auto manifest = Vault(path).load_manifest(user, passphrase);
  if (!manifest) {
    std::cout << manifest.error().message() << std::endl;
    return 1;
  }
  if (mode == "pause-store") {
    PausingFileSystem files("manifest_" + user);
    auto stored = Vault(path, files)
                      .store_config({project, environment}, nlohmann::json{{"from", "child"}}, *manifest,
                                    {user, passphrase});
    std::cout << (stored ? "done" : stored.error().message()) << std::endl;
    return stored ? 0 : 1;
  }
  PausingFileSystem files("config");
  auto read = Vault(path, files).get_config({project, environment}, *manifest, {user, passphrase});
  std::cout << (read ? "done" : read.error().message()) << std::endl;
  return read ? 0 : 1;
}

int run_command(const std::string& path, const std::string& user, const std::string& passphrase,
                const std::string& pause, const std::string& name, const std::string& arguments) {
  auto manifest = Vault(path).load_manifest(user, passphrase);
  if (!manifest) {
    std::cout << manifest.error().message() << std::endl;
    return 1;
  }
  const tavrenok::models::User* record = nullptr;
  for (const auto& u : manifest->users) {
    if (u.username == user) record = &u;
  }
  if (record == nullptr) {
    std::cout << "no such user in the copy" << std::endl;
    return 1;
  }
  PausingFileSystem files(pause);
  tavrenok::commands::AppState state;
  const tavrenok::models::User copied = *record;
  state.lock_session()->emplace(Vault(path, files), std::move(*manifest), user, passphrase, copied);
  const auto reply = tavrenok::commands::dispatch(state, name, nlohmann::json::parse(arguments));
  if (!reply) {
    std::cout << "no such command" << std::endl;
    return 1;
  }
  std::cout << (reply->ok ? "ok " : "err ") << reply->json << std::endl;
  return reply->ok ? 0 : 1;
}

int soak(const std::string& path, const std::string& user, const std::string& passphrase, int seconds) {
  using tavrenok::commands::dispatch;
  tavrenok::commands::AppState state;
  const auto unlocked =
      dispatch(state, "unlock_vault",
               nlohmann::json{{"vaultPath", path}, {"username", user}, {"passphrase", passphrase}});
  if (!unlocked || !unlocked->ok) {
    std::cout << "refused " << (unlocked ? unlocked->json : "unlock_vault") << std::endl;
    return 1;
  }
  const bool admin = nlohmann::json::parse(unlocked->json).at("user").at("role") == "admin";
  const auto answer = [&](const char* name, const nlohmann::json& args, const std::string& what) {
    const auto reply = dispatch(state, name, args);
    std::cout << (reply && reply->ok ? "set " + what : "refused " + (reply ? reply->json : name))
              << std::endl;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (long n = 1; std::chrono::steady_clock::now() < end; ++n) {
    const std::string value = std::to_string(n);
    for (auto [project, environment] : {std::pair{"Shared", "prod"}, {"Team", "dev"}}) {
      answer("update_property",
             {{"project", project}, {"environment", environment}, {"propertyKey", user}, {"newValue", value}},
             std::string(project) + "/" + environment + " " + user + " " + value);
    }
    if (admin) {
      answer("store_config",
             {{"project", "Own-" + user}, {"environment", "prod"}, {"jsonContent", R"({"n":)" + value + "}"}},
             "Own-" + user + "/prod n " + value);
    }
  }
  std::cout << "done" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "store-loop" && argc == 6) {
    return store_loop(argv[2], argv[3], argv[4], std::stoi(argv[5]));
  }
  if ((mode == "pause-store" || mode == "pause-read") && argc == 7) {
    return pause_in(mode, argv[2], argv[3], argv[4], argv[5], argv[6]);
  }
  if (mode == "command" && argc == 8) {
    return run_command(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  }
  if (mode == "soak" && argc == 6) {
    return soak(argv[2], argv[3], argv[4], std::stoi(argv[5]));
  }
  std::cerr << "usage: tavrenok-vault-child store-loop|pause-store|pause-read|command|soak ..." << std::endl;
  return 2;
} catch (const std::exception& error) {
  // A number argument that is not one, or no memory left: said, rather than an abort.
  std::cerr << "tavrenok-vault-child: " << error.what() << std::endl;
  return 2;
}
