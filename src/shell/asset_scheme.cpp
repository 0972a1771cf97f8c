/*
 * Serves the embedded assets under the application's own scheme. register_asset_scheme installs
 * on_scheme_request with a pointer to the AssetServer. Each request is then looked up,
 * decompressed and answered with status 200, a media type and, for HTML assets, a
 * Content-Security-Policy header. A failed lookup or decompression finishes the request with a
 * not-found error. A std::exception thrown while serving finishes it with a failed error instead
 * of leaving it open.
 */
#include "shell/asset_scheme.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/content_security_policy.hpp"
#include "shell/glib_owner.hpp"
#include "shell/media_type.hpp"

namespace tavrenok::shell {

namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  const GOwned<GError> error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset answers %s", path));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, const AssetServer& server) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root, "/".
  const char* request_path = path ? path : "/";
  const EmbeddedAsset* asset = lookup_asset(server.assets, request_path);
  if (asset == nullptr) {
    finish_not_found(request, request_path);
    return;
  }
  // When /index.html answers some other path, /settings say, the index page is served as usual and
  // only a debug line records it.
  if (asset->path == "/index.html" && std::string_view(request_path) != "/" &&
      std::string_view(request_path) != "/index.html") {
    g_debug("no asset at %s: answering with /index.html", request_path);
  }
  auto content = decompress_asset(*asset);
  if (!content) {
    finish_not_found(request, request_path);
    return;
  }

  const std::string& bytes = content.value();
  const GOwned<GBytes> body(g_bytes_new(bytes.data(), bytes.size()));
  const GOwned<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  const GOwned<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(bytes.size())));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // The type comes from the served asset's path and bytes, not from the requested path, so an
  // index page answering /settings is still typed as HTML.
  webkit_uri_scheme_response_set_content_type(response.get(), media_type_for(asset->path, bytes).c_str());

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Keyed on the served asset, so only HTML answers carry the policy, extended with the global
  // script hashes and the page's own.
  if (asset->path.ends_with(".html")) {
    const std::string policy = page_policy_header(server.content_security_policy, server.assets.script_hashes,
                                                  page_script_hashes(server.assets, asset->path));
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers

  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Exceptions must not unwind through WebKit's C callback, so each one is turned into a
// G_IO_ERROR_FAILED answer carrying its message.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    serve(request, *static_cast<const AssetServer*>(data));
  } catch (const std::exception& e) {
    const GOwned<GError> error(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetServer& server) {
  const std::string scheme(kAppScheme);
  // The user data is non-const for GLib, while serve only reads it; the null destroy notify leaves
  // the server unowned here, hence the outlive rule.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                         const_cast<AssetServer*>(&server), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marked secure and CORS-enabled, so pages served from this scheme count as a secure origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

bool is_app_uri(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/');
}

}  // namespace tavrenok::shell
