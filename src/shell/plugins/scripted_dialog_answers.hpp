#pragma once

// Test build only: answers the dialog plug-in's dialogs from a file instead of a person, so
// that end-to-end tests can drive every flow that asks the user something.
//
// TAVRENOK_TEST_DIALOG_ANSWERS names a file holding a JSON list of answers, taken first to
// last, one per dialog: {"dialog": "open" | "save" | "message", "reply": <the reply value>}
// (a path, null for a cancelled picker, a button's label). When the list is empty or the
// file is missing, the dialog is shown for real. TAVRENOK_TEST_DIALOG_LOG names a file to
// which every dialog request is appended as one JSON line:
// {"dialog", "arguments", "answer": "scripted" | "shown"}.

#include "shell/plugins/dialog_plugin.hpp"

namespace tavrenok::shell::plugins {

// The source the test build's dialog plug-in takes; none when neither variable is set.
DialogAnswerSource scripted_dialog_answers_from_environment();

}  // namespace tavrenok::shell::plugins
