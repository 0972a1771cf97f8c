/*
 * Answers requests from the compiled-in asset table. A request path is percent-decoded and tried
 * in three forms by binary search over the path-sorted table, and otherwise resolves to the entry
 * page. Per-page script hashes are found by a linear scan, and an asset's Brotli stream is decoded
 * in one call into a buffer of its recorded size.
 */
#include "shell/embedded_assets.hpp"

#include <brotli/decode.h>
#include <glib.h>

#include <algorithm>
#include <memory>

#include "shell/glib_owner.hpp"

namespace tavrenok::shell {

namespace {

std::string percent_decoded(std::string_view text, bool& valid) {
  const GCharPtr decoded(g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr));
  valid = decoded != nullptr;
  return valid ? std::string(decoded.get()) : std::string();
}

}  // namespace

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view path) {
  // lower_bound needs the table sorted by path; the equality check turns a near miss into null.
  auto it = std::lower_bound(assets.table.begin(), assets.table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return it != assets.table.end() && it->path == path ? &*it : nullptr;
}

const EmbeddedAsset* lookup_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  // One trailing slash goes, so "/docs/" tries "/docs", "/docs.html" and "/docs/index.html"; "/"
  // becomes "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  bool valid = false;
  std::string path = percent_decoded(request_path, valid);
  if (!valid) return find_asset(assets, "/index.html");
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  const std::string base = "/" + path;
  for (const std::string& candidate : {base, base + ".html", base + "/index.html"}) {
    if (const EmbeddedAsset* asset = find_asset(assets, candidate)) return asset;
  }
  return find_asset(assets, "/index.html");
}

std::vector<std::string_view> page_script_hashes(const EmbeddedAssets& assets, std::string_view path) {
  for (const PageHashes& page : assets.page_hashes) {
    if (page.path == path) return page.hashes;
  }
  return {};
}

Result<std::string, std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t out_size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.brotli.size(), asset.brotli.data(), &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // Any other decoded size, or a stream that does not fit the buffer, fails.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size) {
    return Err{"asset " + std::string(asset.path) + " does not decompress"};
  }
  return out;
}

}  // namespace tavrenok::shell
