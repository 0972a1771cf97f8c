/*
 * Picks the media type an asset is served with. A fixed extension table is checked first, in
 * order, and only otherwise does GIO guess from the path and bytes, with application/octet-stream
 * when no MIME type comes out.
 */
#include "shell/media_type.hpp"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <utility>

#include "shell/glib_owner.hpp"

namespace tavrenok::shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kByExtension{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain"},
}};

}  // namespace

std::string media_type_for(std::string_view path, std::string_view content) {
  // Suffixes match case-sensitively, so "LOGO.PNG" falls through to the guess.
  for (const auto& [extension, type] : kByExtension) {
    if (path.ends_with(extension)) return std::string(type);
  }
  const std::string name(path);
  gboolean uncertain = FALSE;
  const GCharPtr guessed(g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(content.data()),
                                              content.size(), &uncertain));
  // A null guess skips the conversion; each GLib string is freed by its owner.
  const GCharPtr mime(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
  return mime ? std::string(mime.get()) : std::string("application/octet-stream");
}

}  // namespace tavrenok::shell
