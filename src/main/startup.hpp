#pragma once

// The program's start-up: configures the shell, builds the start-up context on its own
// thread, runs the window. Returns the process's exit status.

#include <vector>

#include "shell/bridge.hpp"
#include "shell/plugin.hpp"
#include "shell/plugins/dialog_plugin.hpp"

namespace tavrenok::commands {
struct AppState;
}

namespace tavrenok::startup {

inline constexpr int kExitFailure = 101;

struct Options {
  bool allow_automation = false;                      // the test build only
  shell::plugins::DialogAnswerSource dialog_answers;  // the test build only: scripted dialog answers
  std::vector<shell::Plugin> extra_plugins;           // registered after the program's own (benchmark probes)
};

// The bridge's handler of the program's own commands: the dispatcher over `state`, which
// wipes each call body once the command has answered.
shell::CommandHandler dispatcher_for(commands::AppState& state);

int run(Options options);

}  // namespace tavrenok::startup
