#include "shell/page_loss_report.hpp"

#include <webkit2/webkit2.h>

#include "shell/glib_owner.hpp"

namespace tavrenok::shell {

namespace {

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit and was ended";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended";
}

// With the time of day, to set the line beside the test's steps and the kernel's log.
void report(const char* what) {
  const GOwned<GDateTime> now(g_date_time_new_now_local());
  const GCharPtr time(g_date_time_format(now.get(), "%H:%M:%S.%f"));
  g_printerr("Tavrenok %s: the page's web process %s\n", time.get(), what);
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  report(termination_text(reason));
}

// A hang raises no termination signal, and the engine may end a hung page without one; so the
// hang is told here.
void on_responsiveness(WebKitWebView* web_view, GParamSpec*, gpointer) {
  report(webkit_web_view_get_is_web_process_responsive(web_view) ? "answers again" : "stopped answering");
}

}  // namespace

void report_page_loss(WebKitWebView* web_view) {
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_terminated), nullptr);
  g_signal_connect(web_view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), nullptr);
}

}  // namespace tavrenok::shell
