#pragma once

// The shell's one way of holding a GLib or GObject reference, or memory GLib allocated: the
// owner gives it back, the way its library says, when it goes, on every path out.

#include <webkit2/webkit2.h>

#include <memory>

namespace tavrenok::shell {

struct GRelease {
  void operator()(char* memory) const noexcept { g_free(memory); }
  void operator()(guchar* memory) const noexcept { g_free(memory); }
  void operator()(GError* error) const noexcept { g_error_free(error); }
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
  void operator()(GDateTime* time) const noexcept { g_date_time_unref(time); }
  void operator()(GtkTargetList* list) const noexcept { gtk_target_list_unref(list); }
  // A list of GLib strings, the only kind of list the shell is handed.
  void operator()(GSList* strings) const noexcept { g_slist_free_full(strings, g_free); }
  void operator()(WebKitApplicationInfo* info) const noexcept { webkit_application_info_unref(info); }
  void operator()(WebKitScriptMessageReply* reply) const noexcept {
    webkit_script_message_reply_unref(reply);
  }
  void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
  // Every other type held is a GObject.
  template <typename Object>
  void operator()(Object* object) const noexcept {
    g_object_unref(object);
  }
};

template <typename T>
using GOwned = std::unique_ptr<T, GRelease>;

using GCharPtr = GOwned<char>;

}  // namespace tavrenok::shell
