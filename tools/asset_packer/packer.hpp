#pragma once

// Turns the interface's build output into the program's compiled-in asset tables: each file
// one Brotli stream, the script hashes that apply to every page, and each page's own
// inline-script hashes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace tavrenok::packer {

struct PackedFile {
  std::string path;  // "/" and the path below the folder, e.g. "/assets/index-Ab12Cd34.js"
  std::string content;
  std::vector<std::uint8_t> brotli;
};

struct PackedAssets {
  std::vector<PackedFile> files;  // sorted by path
  // The scripts' hashes: the dialog, file-system and opener bindings recognised by the
  // commands they send, in the order dialog, file-system, main script, opener; scripts of no
  // recognised role follow in path order.
  std::vector<std::string> script_hashes;
  std::vector<std::string> unmatched_scripts;
  std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;  // every .html page
};

// "'sha256-" + Base64(SHA-256(content)) + "'".
std::string script_hash(std::string_view content);

// The hashes of a page's inline scripts, in document order.
std::vector<std::string> inline_script_hashes(std::string_view html);

Result<PackedAssets, std::string> pack_folder(const std::filesystem::path& folder);

// The C++ source that defines tavrenok::compiled::embedded_assets().
std::string generate_source(const PackedAssets& assets);

// One line per file and a total, as the build prints it.
std::string size_report(const PackedAssets& assets);

}  // namespace tavrenok::packer
