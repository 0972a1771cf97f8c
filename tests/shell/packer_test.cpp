/*
 * Tests the asset packer from the script-hash helpers up to whole folders. script_hash and
 * inline_script_hashes produce CSP-style hash tokens. pack_folder Brotli-compresses every file
 * under a folder, orders script hashes and reports scripts it cannot place. size_report turns the
 * packed result into a text summary. Folder tests run against a built fixture and against
 * throwaway folders made by TempFolder.
 */
#include "packer.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavrenok::packer {
namespace {

namespace fs = std::filesystem;

// Inflates a packed file's Brotli stream so it can be compared with the stored original. The
// buffer is sized one byte past the original; the decoder sets size to the bytes it wrote, so
// output one byte too long still fits and then shows up as a mismatch.
std::string decompressed(const PackedFile& file) {
  std::string out(file.content.size() + 1, '\0');
  std::size_t size = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

// SHA-256 vectors of FIPS 180-4's examples, in Base64.
TEST(ScriptHash, IsTheQuotedBase64OfTheSha256Digest) {
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // 53 is the 8 characters of the quote and the sha256- prefix, plus 44 Base64 characters for the
  // 32-byte digest, plus the closing quote.
  EXPECT_EQ(script_hash("abc").size(), 53u);
}

TEST(InlineScripts, OnlyScriptsWithABodyAndNoSourceAreHashed) {
  const std::string html =
      "<html><head><script type=\"module\" crossorigin src=\"/assets/index-x.js\"></script>"
      "<SCRIPT>abc</SCRIPT><script type='text/javascript'></script></head>"
      "<body><script defer>abc</script ></body></html>";
  // Of the four tags, the one with src and the empty one are skipped. The upper-case SCRIPT and
  // the one closed by "</script >" both count, giving two hashes of "abc" in document order.
  EXPECT_EQ(inline_script_hashes(html), (std::vector<std::string>{script_hash("abc"), script_hash("abc")}));
  EXPECT_TRUE(inline_script_hashes("<p>no scripts</p>").empty());
}

TEST(PackFolder, PacksEveryFileAndOrdersTheHashesByRole) {
  auto packed = pack_folder(TAVRENOK_FIXTURE_DIST);
  ASSERT_TRUE(packed.ok()) << packed.error();
  const PackedAssets& assets = packed.value();

  std::vector<std::string> paths;
  for (const PackedFile& file : assets.files) {
    paths.push_back(file.path);
    EXPECT_EQ(decompressed(file), file.content) << file.path;
  }
  // Files come in byte order of their paths, so capital letters sort before lower case and
  // "Pl4ceSty" precedes "Pl4ceh0m".
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/index-Pl4ceDlg.js", "/assets/index-Pl4ceFsy.js",
                                             "/assets/index-Pl4ceOpn.js", "/assets/index-Pl4ceSty.css",
                                             "/assets/index-Pl4ceh0m.js", "/index.html"}));

  auto hash_of = [&](const std::string& path) {
    for (const PackedFile& file : assets.files) {
      if (file.path == path) return script_hash(file.content);
    }
    return std::string();
  };
  // Script hashes follow a different order from the file list (h0m comes before Opn here), and the
  // CSS file contributes none.
  EXPECT_EQ(
      assets.script_hashes,
      (std::vector<std::string>{hash_of("/assets/index-Pl4ceDlg.js"), hash_of("/assets/index-Pl4ceFsy.js"),
                                hash_of("/assets/index-Pl4ceh0m.js"), hash_of("/assets/index-Pl4ceOpn.js")}));
  EXPECT_TRUE(assets.unmatched_scripts.empty());
  ASSERT_EQ(assets.page_hashes.size(), 1u);
  EXPECT_EQ(assets.page_hashes[0].first, "/index.html");
  // index.html of the fixture has no inline script, so its page entry exists with an empty hash
  // list.
  EXPECT_TRUE(assets.page_hashes[0].second.empty());
}

class TempFolder {
 public:
  // The process id keeps concurrent test processes apart. Leftovers of an earlier run with the
  // same id are removed before the assets subfolder is created.
  TempFolder() : path_(fs::temp_directory_path() / ("packer-test-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_ / "assets");
  }
  ~TempFolder() { fs::remove_all(path_); }
  // The stream is a temporary, so the file is flushed and closed before write returns.
  void write(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(PackFolder, ScriptsOfNoKnownRoleFollowInPathOrderAndAreReported) {
  const TempFolder folder;
  folder.write("index.html", "<script type=\"module\" src=\"/assets/main.js\"></script>");
  folder.write("assets/main.js", "import('./b.js')");
  folder.write("assets/b.js", "invoke('plugin:dialog|open'); invoke('plugin:fs|exists')");  // two roles
  folder.write("assets/a.js", "export const x = 1;");
  auto packed = pack_folder(folder.path());
  ASSERT_TRUE(packed.ok()) << packed.error();
  // main.js comes first, then a.js and b.js in path order.
  EXPECT_EQ(
      packed->script_hashes,
      (std::vector<std::string>{script_hash("import('./b.js')"), script_hash("export const x = 1;"),
                                script_hash("invoke('plugin:dialog|open'); invoke('plugin:fs|exists')")}));
  // a.js names no plug-in call, and b.js names calls of two roles, so both are listed as
  // unmatched.
  EXPECT_EQ(packed->unmatched_scripts, (std::vector<std::string>{"/assets/a.js", "/assets/b.js"}));
  EXPECT_NE(size_report(packed.value()).find("note: /assets/a.js is neither"), std::string::npos);
}

TEST(PackFolder, AMissingOrEmptyFolderIsAnError) {
  const auto missing = pack_folder("/nonexistent/dist");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "no such folder: /nonexistent/dist");
  const TempFolder empty;
  // Removing the only subfolder leaves a folder that exists but holds no files, which is the
  // second error case.
  fs::remove(empty.path() / "assets");
  const auto none = pack_folder(empty.path());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no files in " + empty.path().string());
}

TEST(SizeReport, NamesEachFileAndTheTotal) {
  PackedAssets assets;
  assets.files.push_back({"/index.html", std::string(739, 'x'), std::vector<std::uint8_t>(307)});
  assets.files.push_back({"/assets/a.js", std::string(243853, 'x'), std::vector<std::uint8_t>(66949)});
  // The totals are 307 + 66,949 = 67,256 stored and 739 + 243,853 = 244,592 decompressed, printed
  // with comma thousands separators.
  EXPECT_EQ(size_report(assets),
            "  /index.html: 307 bytes stored, 739 decompressed\n"
            "  /assets/a.js: 66,949 bytes stored, 243,853 decompressed\n"
            "embedded assets: 2 files take 67,256 bytes stored as Brotli streams for 244,592 bytes\n");
}

}  // namespace
}  // namespace tavrenok::packer
