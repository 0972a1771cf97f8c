#pragma once

// The native-dialog plug-in "dialog": GTK file choosers and message dialogs, shown without
// blocking the main loop; each call is answered when the user answers its dialog.
//
//   open    {options}                            -> a path, a list of paths ("multiple"), or null
//   save    {options}                            -> a path, or null
//   message {message, title, kind, buttons}      -> the label of the chosen button
//
// The argument forms are those of dialog_options.hpp.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

struct DialogRequest {
  std::string dialog;        // "open", "save" or "message"
  nlohmann::json arguments;  // the call's argument object
};

// The test build's stand-in for the user: the reply for a dialog, or nullopt to show the
// dialog for real. The product passes none.
using DialogAnswerSource = std::function<std::optional<Reply>(const DialogRequest&)>;

Plugin dialog_plugin(DialogAnswerSource scripted_answers = {});

// Injected into every page: `window.alert` shows a native message and returns at once;
// `window.confirm` returns at once the promise of a "plugin:dialog|confirm" call.
std::string_view dialog_page_script();

}  // namespace tavrenok::shell::plugins
