// The yardstick: a bare WebKitGTK window loading an empty page from a custom scheme, ended at
// its first drawn frame.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "first_frame_probe.hpp"

namespace {

constexpr char kPage[] = "<!doctype html><html><head><title>bare</title></head><body></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  // sizeof kPage counts the terminating NUL, so one is taken off to serve only the markup; no free
  // function is given because kPage is static.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

}  // namespace

int main() {
  // 101 reports that no display could be opened, kept apart from the 0 with which the first frame
  // ends the process.
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Set up before load_uri so the injected script is in place when the empty page is parsed.
  tavrenok::bench::exit_on_first_frame(view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, "bare://localhost/");
  // Normally never returns: the first-frame handler ends the process from inside this loop.
  gtk_main();
  return 0;
}
