// asset_packer <folder> <output.cpp>: packs the interface's build output into the program.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "packer.hpp"

namespace {

// Rewrites `path` only when its text changes, so an unchanged interface rebuilds nothing.
bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return true;
  }
  const std::filesystem::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: asset_packer <folder> <output.cpp>\n";
    return 2;
  }
  auto assets = tavrenok::packer::pack_folder(argv[1]);
  if (!assets) {
    std::cerr << "asset_packer: " << assets.error() << '\n';
    return 1;
  }
  if (!write_if_changed(argv[2], tavrenok::packer::generate_source(assets.value()))) {
    std::cerr << "asset_packer: cannot write " << argv[2] << '\n';
    return 1;
  }
  std::cout << tavrenok::packer::size_report(assets.value()) << std::flush;
  return 0;
}
