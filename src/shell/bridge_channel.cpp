#include "shell/bridge_channel.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <span>

#include "base/result.hpp"
#include "base/secret_wipe.hpp"
#include "models/json_io.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_script.hpp"
#include "shell/glib_owner.hpp"

namespace tavrenok::shell {

namespace {

// The means to answer the page's message, held until the answer reaches the main loop. No
// script value or context of the message is kept: the engine reads a reply value through its
// shared context of the moment, which it drops after ten idle seconds and makes anew, so a
// value built later in the message's context may belong to a context that is no longer the
// engine's. The answer goes as text, which the engine turns into a value itself.
struct PendingReply {
  GOwned<WebKitScriptMessageReply> reply;
};

struct ReplyJob {
  std::unique_ptr<PendingReply> pending;
  Reply reply;
};

gboolean deliver_reply(gpointer data) {
  const std::unique_ptr<ReplyJob> job(static_cast<ReplyJob*>(data));
  std::string text = reply_text(job->reply);
  webkit_script_message_reply_return_error_message(job->pending->reply.get(), text.c_str());
  base::wipe(text);
  return G_SOURCE_REMOVE;
}

// Called exactly once by the call's responder, on whichever thread answers.
Responder::Sink sink_for(WebKitScriptMessageReply* reply) {
  // Owned by the one reply job the sink queues; only released on the main thread, as the
  // engine answers a reply released unanswered with a value it builds there.
  auto* pending = new PendingReply{GOwned<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply))};
  return [pending](Reply answer) {
    // Always queued, never run in place: the command worker may answer after the main loop
    // has ended, and WebKit is touched on the main thread only. Replies queued at one priority
    // reach the page in the order they were given.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_reply,
                    new ReplyJob{std::unique_ptr<PendingReply>(pending), std::move(answer)}, nullptr);
  };
}

std::string property_text(JSCValue* message, const char* name) {
  const GOwned<JSCValue> value(jsc_value_object_get_property(message, name));
  std::string text;
  if (jsc_value_is_string(value.get())) {
    const GCharPtr chars(jsc_value_to_string(value.get()));
    if (chars) {
      text = chars.get();
      // The text may carry a passphrase; clear the engine's copy before it is freed.
      base::wipe(std::span<char>(chars.get(), text.size()));
    }
  }
  return text;
}

bool has_property(JSCValue* message, const char* name) {
  return jsc_value_object_has_property(message, name);
}

// A text the call could not be read from; the call is answered with it and goes nowhere.
struct Malformed {
  std::string reason;
};

// Arguments and headers are parsed with a bound on their nesting, so no later walk over
// them (serialising, wiping) can run out of stack however deeply the page nested them.
Result<nlohmann::json, Malformed> parse_bounded(const std::string& text, std::string_view what) {
  auto json = models::parse_json(text);
  if (!json)
    return Err{Malformed{"Malformed bridge call: " + std::string(what) + ": " + json.error().located()}};
  return std::move(*json);
}

Result<base::CallBody, Malformed> body_of(JSCValue* message) {
  if (has_property(message, "bytes")) {
    std::string base64 = property_text(message, "bytes");
    gsize length = 0;
    const GOwned<guchar> data(g_base64_decode(base64.c_str(), &length));
    base::wipe(base64);
    base::CallBody body(std::vector<std::uint8_t>(data.get(), data.get() + length));
    base::wipe(std::span<std::uint8_t>(data.get(), length));
    return body;
  }
  std::string text = property_text(message, "json");
  if (text.empty()) return base::CallBody(nlohmann::json());
  auto json = parse_bounded(text, "arguments");
  base::wipe(text);
  if (!json) return pass_up(json);
  return base::CallBody(std::move(*json));
}

// The bridge script sends the headers as an object of texts; a message posted by hand may
// send JSON text instead. Either way every value must be a text.
Result<CallHeaders, Malformed> headers_of(JSCValue* message) {
  CallHeaders headers;
  std::string text;
  {
    const GOwned<JSCValue> value(jsc_value_object_get_property(message, "headers"));
    if (jsc_value_is_string(value.get())) {
      const GCharPtr chars(jsc_value_to_string(value.get()));
      text = chars ? chars.get() : "";
    } else if (jsc_value_is_object(value.get())) {
      const GCharPtr chars(jsc_value_to_json(value.get(), 0));
      text = chars ? chars.get() : "";
    }
  }
  if (text.empty()) return headers;
  auto json = parse_bounded(text, "headers");
  if (!json) return pass_up(json);
  if (!json->is_object()) return headers;
  for (const auto& [name, header] : json->items()) {
    if (!header.is_string())
      return Err{Malformed{"Malformed bridge call: header " + name + " is not a string"}};
    headers.emplace(name, header.get<std::string>());
  }
  return headers;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& channel = *static_cast<BridgeChannel*>(data);
  Responder::Sink sink = sink_for(reply);
  bool handed_over = false;
  try {
    if (!jsc_value_is_object(message)) {
      handed_over = true;
      sink(Reply::error_text("Malformed bridge call"));
      return TRUE;
    }
    // The origin is judged before anything of the message is parsed: a page that is not
    // the application's own reaches neither a command nor a plug-in.
    std::string name = property_text(message, "command");
    const CallOrigin origin{channel.window_label, context_of_message(channel)};
    if (origin.context != ExecutionContext::Local) {
      handed_over = true;
      sink(Reply::error_text(command_not_allowed(name)));
      return TRUE;
    }
    auto body = body_of(message);
    auto headers = body ? headers_of(message) : Result<CallHeaders, Malformed>(CallHeaders{});
    if (!body || !headers) {
      handed_over = true;
      sink(Reply::error_text(!body ? body.error().reason : headers.error().reason));
      return TRUE;
    }
    Call call{std::move(name), std::move(*body), std::move(*headers)};
    handed_over = true;
    Responder responder(call.name, std::move(sink));
    channel.bridge.handle(std::move(call), origin, std::move(responder));
  } catch (const std::exception& e) {
    // Once handed over, the responder has answered or rejects as it unwinds.
    if (!handed_over) sink(Reply::error_text(std::string("Bridge failure: ") + e.what()));
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(web_view);
  static_cast<BridgeChannel*>(data)->page.committed(uri ? uri : "");
}

}  // namespace

ExecutionContext context_of_message(const BridgeChannel& channel) {
  const char* uri = webkit_web_view_get_uri(channel.web_view);
  return channel.page.of_call(uri ? uri : "");
}

void watch_page(BridgeChannel& channel, WebKitWebView* web_view) {
  channel.web_view = web_view;
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &channel);
}

void attach_bridge(WebKitUserContentManager* manager, BridgeChannel& channel,
                   const std::vector<Plugin>& plugins) {
  const std::string handler(kBridgeHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &channel);

  // The scripts go into the application's own page only: a page of any other address, were
  // one ever shown, gets neither the bridge nor a plug-in's script.
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* const allowed[] = {own_pages.c_str(), nullptr};
  auto add_script = [manager, &allowed](std::string_view source) {
    const std::string text(source);
    const GOwned<WebKitUserScript> script(
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  };
  add_script(bridge_script());
  for (const Plugin& plugin : plugins) {
    if (!plugin.page_script.empty()) add_script(plugin.page_script);
  }
}

}  // namespace tavrenok::shell
