#include "packer.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <sstream>

namespace tavrenok::packer {

namespace {

namespace fs = std::filesystem;

Result<std::string, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err{"cannot read " + path.string()};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Err{"cannot read " + path.string()};
  return text.str();
}

Result<std::vector<std::uint8_t>, std::string> brotli_compress(std::string_view content,
                                                               const std::string& path) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT, content.size(),
                             reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data())) {
    return Err{"cannot compress " + path};
  }
  out.resize(size);
  return out;
}

// The plug-in whose commands a binding script sends; empty when none or more than one.
std::string binding_role(std::string_view content) {
  std::string role;
  for (std::string_view plugin : {"dialog", "fs", "opener"}) {
    if (content.find("plugin:" + std::string(plugin) + "|") == std::string_view::npos) continue;
    if (!role.empty()) return {};
    role = plugin;
  }
  return role;
}

bool referenced_by_a_page(const PackedAssets& assets, const std::string& path) {
  return std::any_of(assets.files.begin(), assets.files.end(), [&](const PackedFile& f) {
    return f.path.ends_with(".html") && f.content.find("\"" + path + "\"") != std::string::npos;
  });
}

void order_script_hashes(PackedAssets& assets) {
  const std::array<std::string, 4> roles{"dialog", "fs", "main", "opener"};
  std::array<const PackedFile*, 4> by_role{};
  std::vector<const PackedFile*> unmatched;
  for (const PackedFile& file : assets.files) {
    if (!file.path.ends_with(".js") && !file.path.ends_with(".mjs")) continue;
    const std::string role = referenced_by_a_page(assets, file.path) ? "main" : binding_role(file.content);
    const auto slot = std::find(roles.begin(), roles.end(), role);
    if (slot == roles.end() || by_role[slot - roles.begin()] != nullptr) {
      unmatched.push_back(&file);
    } else {
      by_role[slot - roles.begin()] = &file;
    }
  }
  for (const PackedFile* file : by_role) {
    if (file) assets.script_hashes.push_back(script_hash(file->content));
  }
  for (const PackedFile* file : unmatched) {
    assets.script_hashes.push_back(script_hash(file->content));
    assets.unmatched_scripts.push_back(file->path);
  }
}

std::string with_thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string script_hash(std::string_view content) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest.data());
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> base64{};
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" +
         std::string(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(length)) + "'";
}

std::vector<std::string> inline_script_hashes(std::string_view html) {
  static const std::regex kScript(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", std::regex::icase);
  static const std::regex kSrc(R"(\bsrc\s*=)", std::regex::icase);
  std::vector<std::string> hashes;
  const std::string text(html);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kScript); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[1].str();
    const std::string body = (*it)[2].str();
    if (std::regex_search(attributes, kSrc) || body.empty()) continue;
    hashes.push_back(script_hash(body));
  }
  return hashes;
}

Result<PackedAssets, std::string> pack_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Err{"no such folder: " + folder.string()};
  PackedAssets assets;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    PackedFile file;
    file.path = "/" + fs::relative(it->path(), folder).generic_string();
    auto content = read_file(it->path());
    if (!content) return Err{std::move(content).error()};
    file.content = std::move(content).value();
    auto brotli = brotli_compress(file.content, file.path);
    if (!brotli) return Err{std::move(brotli).error()};
    file.brotli = std::move(brotli).value();
    assets.files.push_back(std::move(file));
  }
  if (ec) return Err{"cannot list " + folder.string() + ": " + ec.message()};
  if (assets.files.empty()) return Err{"no files in " + folder.string()};
  std::sort(assets.files.begin(), assets.files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.path < b.path; });

  order_script_hashes(assets);
  for (const PackedFile& file : assets.files) {
    if (file.path.ends_with(".html"))
      assets.page_hashes.emplace_back(file.path, inline_script_hashes(file.content));
  }
  return assets;
}

std::string generate_source(const PackedAssets& assets) {
  std::ostringstream out;
  out << "// Generated by the asset packer from the interface's build output; do not edit.\n"
      << "#include \"main/compiled_tables.hpp\"\n\n#include <cstdint>\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.files.size(); ++i) {
    out << "// " << assets.files[i].path << "\nconstexpr std::uint8_t kAsset" << i << "[] = {";
    const auto& bytes = assets.files[i].brotli;
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      out << (b % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(bytes[b]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "}  // namespace\n\nnamespace tavrenok::compiled {\n\nshell::EmbeddedAssets embedded_assets() {\n"
      << "  shell::EmbeddedAssets assets;\n";
  for (std::size_t i = 0; i < assets.files.size(); ++i) {
    out << "  assets.table.push_back({" << cpp_string(assets.files[i].path) << ", kAsset" << i << ", "
        << assets.files[i].content.size() << "});\n";
  }
  for (const std::string& hash : assets.script_hashes) {
    out << "  assets.script_hashes.push_back(" << cpp_string(hash) << ");\n";
  }
  for (const auto& [page, hashes] : assets.page_hashes) {
    out << "  assets.page_hashes.push_back({" << cpp_string(page) << ", {";
    for (std::size_t i = 0; i < hashes.size(); ++i) out << (i ? ", " : "") << cpp_string(hashes[i]);
    out << "}});\n";
  }
  out << "  return assets;\n}\n\n}  // namespace tavrenok::compiled\n";
  return out.str();
}

std::string size_report(const PackedAssets& assets) {
  std::ostringstream out;
  std::size_t stored = 0, plain = 0;
  for (const PackedFile& file : assets.files) {
    out << "  " << file.path << ": " << with_thousands(file.brotli.size()) << " bytes stored, "
        << with_thousands(file.content.size()) << " decompressed\n";
    stored += file.brotli.size();
    plain += file.content.size();
  }
  out << "embedded assets: " << assets.files.size() << " files take " << with_thousands(stored)
      << " bytes stored as Brotli streams for " << with_thousands(plain) << " bytes\n";
  for (const std::string& path : assets.unmatched_scripts) {
    out << "note: " << path << " is neither the page's main script nor one plug-in's binding\n";
  }
  return out.str();
}

}  // namespace tavrenok::packer
