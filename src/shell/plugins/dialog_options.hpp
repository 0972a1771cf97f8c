#pragma once

// What the dialog plug-in's commands carry, read from the page's JSON.
//
// "plugin:dialog|open" and "plugin:dialog|save": {"options": {...}} with the members
// below (all optional); the reply is the chosen path, a list of paths when "multiple"
// is set, or null when the user cancels.
//
// Every dialog takes "theme", "dark" (the default) or "light": the page's own, which the
// dialog is drawn in; for a file dialog it is one of the options.
//
// "plugin:dialog|message": {"message", "title", "kind", "buttons", "theme"}; "kind" is "info",
// "warning" or "error"; "buttons" is one of
//   "Ok", "OkCancel", "YesNo", "YesNoCancel"           (the standard labels),
//   {"OkCancel": ["Send", "Back"]} and the like          (the same sets, own labels),
//   {"ok": "Send", "cancel": "Back"} / {"yes", "no", "cancel"}  (own labels by role),
//   ["First", "Second", ...]                              (labels in order).
// The reply is the label of the chosen button; closing the dialog without a choice
// answers the last button (the one that declines).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/call.hpp"

namespace tavrenok::shell::plugins {

enum class DialogTheme { Dark, Light };

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for every file
};

struct FileDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool directory = false;  // open only: pick folders
  bool multiple = false;   // open only: the reply is a list
  bool can_create_directories = true;
  DialogTheme theme = DialogTheme::Dark;
};

enum class MessageKind { Info, Warning, Error };

struct MessageOptions {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  std::vector<std::string> buttons;  // at least one; the first is the affirmative answer
  DialogTheme theme = DialogTheme::Dark;
};

// `options` is the value under "options" (absent or null means every default).
Result<FileDialogOptions, std::string> parse_file_dialog_options(const nlohmann::json& options);

// `args` is the whole argument object of "plugin:dialog|message".
Result<MessageOptions, std::string> parse_message_options(const nlohmann::json& args);

// The answer of a file dialog: null when nothing was chosen, else the first path, or the
// list of them with `multiple`. A chosen name that is not UTF-8 cannot reach the page
// unchanged, so the call then fails rather than handing back a different path.
Reply chosen_paths_reply(const std::vector<std::string>& paths, bool multiple);

// Case-insensitive glob patterns for a filter's extensions, e.g. "json" -> "*.[jJ][sS][oO][nN]".
std::vector<std::string> filter_patterns(const FileFilter& filter);

}  // namespace tavrenok::shell::plugins
