/*
 * Checks that the raw RGBA bytes the build reads from icons/32x32.rgba match the packaged 32 x 32
 * PNG pixel for pixel. It also checks that their alpha is opaque at the centre and transparent in
 * two opposite corners. Each test reads the raw file again through compiled_in_pixels.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kSide = 32;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which the
// size assertions then report.
std::vector<unsigned char> compiled_in_pixels() {
  std::ifstream in(TAVRENOK_ICONS_DIR "/32x32.rgba", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build compiles icons/32x32.rgba into the window; it must hold the pixels of the
// packaged 32 x 32 icon, so the window and the desktop's launchers show the same picture.
TEST(WindowIcon, IsThePixelsOfThePackaged32x32Icon) {
  const std::vector<unsigned char> rgba = compiled_in_pixels();
  // 32 x 32 pixels at 4 bytes each is 4096 bytes, so the raw file is tightly packed RGBA with no
  // header.
  ASSERT_EQ(rgba.size(), 4096U);
  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(TAVRENOK_ICONS_DIR "/32x32.png", &error);
  ASSERT_NE(png, nullptr) << (error != nullptr ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(png), kSide);
  ASSERT_EQ(gdk_pixbuf_get_height(png), kSide);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png), 4);
  // A pixbuf row may be padded past 32 * 4 = 128 bytes, so rows are located by rowstride in the
  // PNG but at multiples of 128 in the raw bytes, and only the first 128 bytes of each row are
  // compared.
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(png));
  const guchar* pixels = gdk_pixbuf_read_pixels(png);
  const std::size_t row_bytes = std::size_t{kSide} * 4;
  for (std::size_t row = 0; row < kSide; ++row) {
    EXPECT_EQ(std::memcmp(pixels + row * stride, rgba.data() + row * row_bytes, row_bytes), 0)
        << "row " << row;
  }
  g_object_unref(png);
}

TEST(WindowIcon, IsOpaqueInTheMiddleAndClearInTheCorners) {
  const std::vector<unsigned char> rgba = compiled_in_pixels();
  ASSERT_EQ(rgba.size(), 4096U);
  // Alpha is the fourth byte of a pixel; for (16, 16) the index is (16 * 32 + 16) * 4 + 3 = 2115.
  const auto alpha = [&](std::size_t x, std::size_t y) { return rgba[(y * kSide + x) * 4 + 3]; };
  EXPECT_EQ(alpha(16, 16), 0xFF);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
}

}  // namespace
