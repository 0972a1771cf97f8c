// The program's entry point; the test build differs only in allowing WebKit automation (its
// window then also names in the log why it lost its page), in taking the dialogs' answers from
// the test, in letting the test shorten the Auto-Lock minute, in keeping core dumps for
// debugging and in writing the signal and backtrace of a crash to standard error.

#include <iostream>

#include "base/core_dumps.hpp"
#include "main/startup.hpp"

#ifndef TAVRENOK_ALLOW_AUTOMATION
#define TAVRENOK_ALLOW_AUTOMATION 0
#endif

#if TAVRENOK_ALLOW_AUTOMATION
#include "shell/fatal_signal_report.hpp"
#include "shell/plugins/scripted_dialog_answers.hpp"
#include "shell/plugins/test_minute.hpp"
#endif

int main() {
#if !TAVRENOK_ALLOW_AUTOMATION
  if (!tavrenok::base::disable_core_dumps()) {
    std::cerr << "warning: core dumps could not be turned off" << std::endl;
  }
#endif
#if TAVRENOK_ALLOW_AUTOMATION
  // Before the engine starts, so that its own fault handlers pass on what they do not handle.
  // AddressSanitizer reports a crash itself, with more.
#if !defined(__SANITIZE_ADDRESS__)
  tavrenok::shell::report_fatal_signals();
#endif
  auto dialog_answers = tavrenok::shell::plugins::scripted_dialog_answers_from_environment();
  std::vector<tavrenok::shell::Plugin> extra_plugins;
  if (auto minute = tavrenok::shell::plugins::test_minute_from_environment()) {
    extra_plugins.push_back(std::move(*minute));
  }
#else
  tavrenok::shell::plugins::DialogAnswerSource dialog_answers;
  std::vector<tavrenok::shell::Plugin> extra_plugins;
#endif
  return tavrenok::startup::run({.allow_automation = TAVRENOK_ALLOW_AUTOMATION != 0,
                                 .dialog_answers = std::move(dialog_answers),
                                 .extra_plugins = std::move(extra_plugins)});
}
