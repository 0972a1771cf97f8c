#pragma once

// The desktop shell: plug-ins, shared state and the program's own command handler are set
// up first; run() then opens the window "main", serves the embedded page into it and runs
// the event loop until the window is closed.

#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/bridge.hpp"
#include "shell/plugin.hpp"
#include "shell/startup_context.hpp"

namespace tavrenok::shell {

struct RunOptions {
  // Only the test build sets this: WebKit automation then creates the window for its
  // session, and the window is not opened on its own.
  bool allow_automation = false;
};

class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Each name once; plug-in page scripts are injected in registration order.
  void register_plugin(Plugin plugin);

  // The shell keeps `state` for the life of the process.
  template <typename T>
  T& manage(std::unique_ptr<T> state) {
    T& ref = *state;
    managed_.push_back(std::shared_ptr<void>(std::move(state)));
    return ref;
  }

  void set_command_handler(CommandHandler handler) { commands_ = std::move(handler); }

  // Returns when the window has been closed, or the reason the shell could not run. A command
  // still running kCloseWait after the close ends the process at once, with status 0.
  Status<std::string> run(StartupContext context, const RunOptions& options = {});

 private:
  std::vector<Plugin> plugins_;
  std::vector<std::shared_ptr<void>> managed_;
  CommandHandler commands_;
};

}  // namespace tavrenok::shell
