#pragma once

// The compiled-in interface files and the script hashes that go with them.
// The build's asset packer generates the tables; nothing is read from disk at run time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavrenok::shell {

struct EmbeddedAsset {
  std::string_view path;                 // absolute, e.g. "/index.html"
  std::span<const std::uint8_t> brotli;  // one Brotli stream
  std::size_t size = 0;                  // bytes once decompressed
};

struct PageHashes {
  std::string_view path;
  std::vector<std::string_view> hashes;  // further 'sha256-...' sources of that page
};

struct EmbeddedAssets {
  std::vector<EmbeddedAsset> table;             // sorted by path
  std::vector<std::string_view> script_hashes;  // apply to every page
  std::vector<PageHashes> page_hashes;
};

// The asset that answers a request path (query already removed): the path, the path with
// ".html", the path with "/index.html", and otherwise "/index.html". Null only when the
// table has no "/index.html" or the path is not valid percent-encoding.
const EmbeddedAsset* lookup_asset(const EmbeddedAssets& assets, std::string_view request_path);

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view path);

// The extra hashes of one page, empty when the page has none.
std::vector<std::string_view> page_script_hashes(const EmbeddedAssets& assets, std::string_view path);

Result<std::string, std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace tavrenok::shell
