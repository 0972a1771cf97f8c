#pragma once

// Says on standard error when the page's web process ends or stops answering, and why. The
// test build connects it: WebDriver only learns that the page went, and its log, which holds
// the program's standard error, then tells a crash from a memory limit or a hang.

typedef struct _WebKitWebView WebKitWebView;

namespace tavrenok::shell {

void report_page_loss(WebKitWebView* web_view);

}  // namespace tavrenok::shell
