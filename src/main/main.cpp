// The program's entry point; the test build differs only in allowing WebKit automation and in
// taking the dialogs' answers from the test.

#include "main/startup.hpp"

#ifndef TAVRENOK_ALLOW_AUTOMATION
#define TAVRENOK_ALLOW_AUTOMATION 0
#endif

#if TAVRENOK_ALLOW_AUTOMATION
#include "shell/plugins/scripted_dialog_answers.hpp"
#endif

int main() {
#if TAVRENOK_ALLOW_AUTOMATION
  auto dialog_answers = tavrenok::shell::plugins::scripted_dialog_answers_from_environment();
#else
  tavrenok::shell::plugins::DialogAnswerSource dialog_answers;
#endif
  return tavrenok::startup::run({.allow_automation = TAVRENOK_ALLOW_AUTOMATION != 0,
                                 .dialog_answers = std::move(dialog_answers),
                                 .extra_plugins = {}});
}
