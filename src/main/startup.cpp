#include "main/startup.hpp"

#include <iostream>
#include <memory>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "main/compiled_tables.hpp"
#include "main/context_thread.hpp"
#include "shell/application.hpp"
#include "shell/plugins/fs_plugin.hpp"
#include "shell/plugins/opener_plugin.hpp"

namespace tavrenok::startup {

shell::CommandHandler dispatcher_for(commands::AppState& state) {
  return [&state](std::string_view name, base::CallBody& body) -> std::optional<shell::Reply> {
    std::optional<commands::CallReply> reply = commands::dispatch(state, name, body);
    // Arguments such as "passphrase" must not linger in freed memory.
    commands::wipe_call_body(body);
    if (!reply) return std::nullopt;
    // Moved, not copied: the reply wipes its text when it goes, a copy left here would not.
    return shell::Reply(reply->ok, std::move(reply->json));
  };
}

int run(Options options) {
  shell::Application app;

  // The dialog, file-system and opener plug-ins register here, in that order, before anything else.
  app.register_plugin(shell::plugins::dialog_plugin(std::move(options.dialog_answers)));
  app.register_plugin(shell::plugins::fs_plugin());
  app.register_plugin(shell::plugins::opener_plugin());
  for (shell::Plugin& plugin : options.extra_plugins) app.register_plugin(std::move(plugin));

  commands::AppState& state = app.manage(std::make_unique<commands::AppState>());
  app.set_command_handler(dispatcher_for(state));

  auto context = build_on_context_thread([assets = compiled::embedded_assets()]() mutable {
    return shell::build_startup_context(std::move(assets), compiled::configuration());
  });
  if (!context) {
    std::cerr << context.error().report << std::endl;
    return kExitFailure;
  }

  const shell::RunOptions run_options{options.allow_automation};
  if (auto ran = app.run(std::move(context).value(), run_options); !ran) {
    std::cerr << "error running Tavrenok: " << ran.error() << std::endl;
    return kExitFailure;
  }
  return 0;
}

}  // namespace tavrenok::startup
