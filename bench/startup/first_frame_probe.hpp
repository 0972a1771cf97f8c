#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace tavrenok::bench {

// Ends the process with status 0 as soon as the page in `web_view` has drawn its first
// frame (two animation frames after the document is parsed).
void exit_on_first_frame(WebKitWebView* web_view);

}  // namespace tavrenok::bench
