/*
 * Tests lookup and decompression of embedded assets against a table built in the test, where each
 * file is Brotli-compressed and the entries are sorted by path. lookup_asset percent-decodes a
 * request and tries the path, then the path with .html, then its index.html. It falls back to
 * /index.html when that page exists. decompress_asset inflates one entry and reports a corrupt
 * stream as an error, and page_script_hashes gives the hashes listed for a page.
 */
#include "shell/embedded_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrenok::shell {
namespace {

// A table of small pages, each compressed the way the packer stores them.
class AssetTable {
 public:
  explicit AssetTable(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
    streams_.reserve(files_.size());
    for (const auto& [path, content] : files_) {
      // The buffer starts at Brotli's worst-case size for the input; on return size holds the
      // bytes actually written, and the vector is trimmed to them.
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
      std::size_t size = out.size();
      // Quality 5 with the default window, in text mode.
      EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, content.size(),
                                        reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                        out.data()));
      out.resize(size);
      streams_.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
      // Each entry gets the path, the compressed stream and the uncompressed length; the entries
      // are built from the member vectors, which live as long as the table.
      assets.table.push_back({files_[i].first, streams_[i], files_[i].second.size()});
    }
    // Sorted by byte order of path, so "/a b.txt" comes before "/about.html" because a space sorts
    // before 'b'.
    std::sort(assets.table.begin(), assets.table.end(),
              [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; });
  }

  EmbeddedAssets assets;

 private:
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<std::vector<std::uint8_t>> streams_;
};

// Includes a path with a non-ASCII UTF-8 name and one with a space, so the cases can check
// percent-decoding.
AssetTable site() {
  return AssetTable({{"/index.html", "<p>home</p>"},
                     {"/assets/index-Ab12Cd34.js", "export {};"},
                     {"/about.html", "<p>about</p>"},
                     {"/docs/index.html", "<p>docs</p>"},
                     {"/caf\xc3\xa9.html", "<p>cafe</p>"},
                     {"/a b.txt", "spaced"}});
}

TEST(AssetLookup, TriesThePathThenHtmlThenIndexThenFallsBackToThePage) {
  const AssetTable table = site();
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/caf%C3%A9", "/caf\xc3\xa9.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/configs", "/index.html"},
      {"/settings", "/index.html"},
      {"/dashboard/deeper/still", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/%zz", "/index.html"},
      {"/About", "/index.html"},
  };
  // A trailing slash is ignored ("/about/" finds /about.html), matching is case-sensitive
  // ("/About" falls back), and an invalid escape such as "/%zz" also falls back to /index.html.
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = lookup_asset(table.assets, c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

// With no /index.html in the table there is nothing to fall back to, so an unmatched path gives
// nullptr while an exact path is still found.
TEST(AssetLookup, WithoutAPageAnUnknownPathFindsNothing) {
  const AssetTable table(std::vector<std::pair<std::string, std::string>>{{"/assets/app.js", "1"}});
  EXPECT_EQ(lookup_asset(table.assets, "/anything"), nullptr);
  ASSERT_NE(lookup_asset(table.assets, "/assets/app.js"), nullptr);
}

TEST(AssetLookup, DecompressesTheStoredStream) {
  const AssetTable table = site();
  const auto content = decompress_asset(*find_asset(table.assets, "/docs/index.html"));
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content.value(), "<p>docs</p>");
}

TEST(AssetLookup, ACorruptStreamIsAnError) {
  // Arbitrary bytes that do not form a valid stream; the error text names the asset's path.
  const std::vector<std::uint8_t> junk{0xff, 0x00, 0x13, 0x37};
  const EmbeddedAsset asset{"/broken.js", junk, 10};
  const auto content = decompress_asset(asset);
  ASSERT_FALSE(content.ok());
  EXPECT_EQ(content.error(), "asset /broken.js does not decompress");
}

// A page listed with no hashes and a page not listed at all both give an empty list.
TEST(AssetLookup, PageHashesAreFoundByPath) {
  EmbeddedAssets assets;
  assets.page_hashes.push_back({"/index.html", {}});
  assets.page_hashes.push_back({"/other.html", {"'sha256-x'"}});
  EXPECT_TRUE(page_script_hashes(assets, "/index.html").empty());
  EXPECT_EQ(page_script_hashes(assets, "/other.html"), std::vector<std::string_view>{"'sha256-x'"});
  EXPECT_TRUE(page_script_hashes(assets, "/none.html").empty());
}

}  // namespace
}  // namespace tavrenok::shell
