/*
 * Shows GTK file choosers and message dialogs for the plug-in's commands and answers each call
 * from the dialog's "response" signal. A command handler parses the arguments, may take a scripted
 * reply instead, and otherwise builds the dialog and attaches a PendingDialog that holds the
 * responder, so the answer and the dialog's lifetime travel together. The parent window is shared
 * state set by the plug-in's setup. The theme preference is written to the application's GTK
 * settings just before each dialog is shown.
 */
#include "shell/plugins/dialog_plugin.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include "shell/glib_owner.hpp"
#include "shell/plugins/call_arguments.hpp"
#include "shell/plugins/dialog_options.hpp"

namespace tavrenok::shell::plugins {

namespace {

using Json = nlohmann::json;

// Shared by every command of one plug-in; setup fills in `parent` later, so handlers read it at
// call time rather than when they are made.
struct DialogState {
  GtkWindow* parent = nullptr;
  DialogAnswerSource scripted_answers;
};

// Owned by the dialog it answers for, so it goes when the dialog goes, answered or not.
struct PendingDialog {
  Responder responder;
  // Index i holds the label of the button added with response id i, so the response id selects the
  // reply.
  std::vector<std::string> buttons;  // message dialogs: labels by response id
  bool multiple = false;             // file choosers: answer with a list
};

void attach(GObject* dialog, PendingDialog* pending) {
  // Stored under a fixed key with a destroy function, so the PendingDialog is deleted when the
  // dialog object is finalized or the data is replaced.
  g_object_set_data_full(dialog, "tavrenok-pending", pending,
                         [](gpointer data) { delete static_cast<PendingDialog*>(data); });
}

PendingDialog& pending_of(gpointer dialog) {
  // Expects attach to have run on this object; the key must match the one used there.
  return *static_cast<PendingDialog*>(g_object_get_data(G_OBJECT(dialog), "tavrenok-pending"));
}

std::string default_title() {
  const char* name = g_get_application_name();
  return name != nullptr ? name : "";
}

// The page's theme for the dialog about to be shown. The dialogs are the window's only GTK
// widgets drawn by the theme (the page draws itself), so the preference is the application's.
void apply_theme(DialogTheme theme) {
  // A process-wide setting: it stays as set until the next dialog writes it again.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               theme == DialogTheme::Dark ? TRUE : FALSE, nullptr);
}

// Runs on the main loop when the chooser closes; any response other than accept, such as cancel or
// a closed window, answers with nothing chosen.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer) {
  // The reference taken when the dialog was shown goes with this answer; an unanswered
  // responder rejects the call as the dialog goes.
  const GOwned<GtkNativeDialog> shown(dialog);
  PendingDialog& pending = pending_of(dialog);
  try {
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
      // Local file-system names, since the chooser is local-only; each is copied into `paths`.
      const GOwned<GSList> files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
      for (GSList* item = files.get(); item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
      }
    }
    pending.responder.respond(chosen_paths_reply(paths, pending.multiple));
  } catch (const std::exception& e) {
    // Exceptions must not cross back into the C signal emission, so they are only logged.
    g_critical("file dialog answer failed: %s", e.what());
  }
}

// Picks the chooser's starting point. A folder opens the dialog in it; when opening, an existing
// file is preselected; otherwise an existing parent folder becomes the start and, when saving, the
// last component is offered as the name, e.g. saving "/home/u/notes.txt" starts in /home/u with
// "notes.txt" filled in, whether or not that file exists.
void set_default_path(GtkFileChooser* chooser, const std::string& text, bool saving) {
  // A check that fails sets `ec` and reads as false, so an unreadable path falls through to the
  // next case.
  std::error_code ec;
  const std::filesystem::path path(text);
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (!saving && std::filesystem::exists(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (saving && path.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter_patterns(filter)) {
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void show_file_dialog(const DialogState& state, const FileDialogOptions& options, bool saving,
                      Responder responder) {
  // Saving takes precedence over `directory`, so a save dialog never picks folders.
  const GtkFileChooserAction action = saving              ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  apply_theme(options.theme);
  const char* fallback_title = saving ? "Save File" : options.directory ? "Select Folder" : "Open File";
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.value_or(fallback_title).c_str(), state.parent, action,
                                  saving              ? "_Save"
                                  : options.directory ? "_Select"
                                                      : "_Open",
                                  "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Modal, so the window cannot be used while the question is open; the call stays pending until
  // the response.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Only local files, so each chosen item has a local file name to return.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Multiple selection needs both `multiple` and a non-save dialog; a save always answers with one
  // path.
  gtk_file_chooser_set_select_multiple(chooser, !saving && options.multiple);
  gtk_file_chooser_set_create_folders(chooser, options.can_create_directories);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
  // Folder pickers get no file filters.
  if (!options.directory) {
    add_filters(chooser, options.filters);
  }
  if (options.default_path) {
    set_default_path(chooser, *options.default_path, saving);
  }
  // Attached before the signal is connected and the dialog shown, so the response handler finds
  // it; the flag matches the chooser's own multiple setting.
  attach(G_OBJECT(dialog), new PendingDialog{std::move(responder), {}, !saving && options.multiple});
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), nullptr);
  // Returns at once; the reference from gtk_file_chooser_native_new is kept until on_file_response
  // takes it over.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Ends by destroying the dialog, which deletes the PendingDialog with it, so `pending` is not
// touched after that.
void on_message_response(GtkDialog* dialog, gint response, gpointer) {
  PendingDialog& pending = pending_of(dialog);
  try {
    // Closing without a choice (Escape, the window's close button) declines: the last button.
    const bool chosen = response >= 0 && static_cast<std::size_t>(response) < pending.buttons.size();
    const std::string& label =
        chosen ? pending.buttons[static_cast<std::size_t>(response)] : pending.buttons.back();
    // The label is sent as a JSON string; dump throws on text that is not valid UTF-8, which is
    // caught below.
    pending.responder.resolve_json(Json(label).dump());
  } catch (const std::exception& e) {
    g_critical("message dialog answer failed: %s", e.what());
  }
  // Destroyed on every response, so a failed answer does not leave the dialog on screen.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_message_dialog(const DialogState& state, MessageOptions options, Responder responder) {
  apply_theme(options.theme);
  const GtkMessageType type = options.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                              : options.kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                                   : GTK_MESSAGE_INFO;
  // GTK_BUTTONS_NONE leaves the buttons to the loop below; the message goes through "%s", so a '%'
  // in it is shown as text.
  GtkWidget* dialog = gtk_message_dialog_new(
      state.parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.value_or(default_title()).c_str());
  for (std::size_t i = 0; i < options.buttons.size(); ++i) {
    // Each button's response id is its index in `buttons`, which on_message_response maps back to
    // the label.
    gtk_dialog_add_button(GTK_DIALOG(dialog), options.buttons[i].c_str(), static_cast<gint>(i));
  }
  // Enter and the default activation choose what a close without a choice answers: the last
  // button, so that a removal is never confirmed by a key pressed in passing.
  if (!options.buttons.empty())
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<gint>(options.buttons.size() - 1));
  attach(G_OBJECT(dialog), new PendingDialog{std::move(responder), std::move(options.buttons), false});
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
  // Returns at once; the answer comes later from the "response" signal.
  gtk_widget_show(dialog);
}

// Every command: read the arguments, let a scripted answer stand in for the user where the
// test build gives one, otherwise show the dialog.
template <typename Options, typename Show>
PluginHandler dialog_command(std::shared_ptr<DialogState> state, const char* dialog,
                             Result<Options, std::string> (*parse)(const Json&), Show show) {
  // Arguments and options are checked before a scripted answer is asked for, so a script never
  // answers a call that the real dialog would refuse.
  return [state = std::move(state), dialog, parse, show](const PluginCall& call, Responder responder) {
    auto args = argument_object(call);
    if (!args) {
      return responder.reject(args.error());
    }
    auto options = parse(**args);
    if (!options) {
      return responder.reject(options.error());
    }
    if (state->scripted_answers) {
      // The script gets the raw argument object, not the parsed options; nullopt falls through to
      // the real dialog.
      if (std::optional<Reply> answer = state->scripted_answers(DialogRequest{dialog, **args})) {
        return responder.respond(std::move(*answer));
      }
    }
    // `show` takes the responder, and the handler returns before the user answers.
    show(*state, std::move(*options), std::move(responder));
  };
}

Result<FileDialogOptions, std::string> file_options_of(const Json& args) {
  // member_or_null gives null when "options" is absent, which the parser reads as every default.
  return parse_file_dialog_options(member_or_null(args, "options"));
}

}  // namespace

Plugin dialog_plugin(DialogAnswerSource scripted_answers) {
  auto state = std::make_shared<DialogState>();
  state->scripted_answers = std::move(scripted_answers);

  Plugin plugin;
  plugin.name = "dialog";
  plugin.commands["open"] =
      dialog_command(state, "open", file_options_of,
                     [](const DialogState& s, const FileDialogOptions& options, Responder responder) {
                       show_file_dialog(s, options, false, std::move(responder));
                     });
  plugin.commands["save"] =
      dialog_command(state, "save", file_options_of,
                     [](const DialogState& s, const FileDialogOptions& options, Responder responder) {
                       show_file_dialog(s, options, true, std::move(responder));
                     });
  plugin.commands["message"] = dialog_command(state, "message", parse_message_options, show_message_dialog);
  // Until setup runs, `parent` stays null and dialogs open without a parent window.
  plugin.setup = [state](const PluginWindow& window) { state->parent = window.window; };
  plugin.page_script = std::string(dialog_page_script());
  return plugin;
}

}  // namespace tavrenok::shell::plugins
