#include "shell/plugins/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>

namespace tavrenok::shell {
namespace {

// The compiled-in pixels must be those of the packaged 32 x 32 icon, so the window and
// the desktop's launchers show the same picture.
TEST(WindowIcon, IsThePixelsOfThePackaged32x32Icon) {
  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(TAVRENOK_ICONS_DIR "/32x32.png", &error);
  ASSERT_NE(png, nullptr) << (error != nullptr ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(png), kWindowIconWidth);
  ASSERT_EQ(gdk_pixbuf_get_height(png), kWindowIconHeight);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png), 4);
  const int stride = gdk_pixbuf_get_rowstride(png);
  const guchar* pixels = gdk_pixbuf_read_pixels(png);
  for (int row = 0; row < kWindowIconHeight; ++row) {
    EXPECT_EQ(std::memcmp(pixels + row * stride, kWindowIconRgba.data() + row * kWindowIconWidth * 4,
                          kWindowIconWidth * 4),
              0)
        << "row " << row;
  }
  g_object_unref(png);
}

TEST(WindowIcon, IsOpaqueInTheMiddleAndClearInTheCorners) {
  const auto alpha = [](int x, int y) { return kWindowIconRgba[(y * kWindowIconWidth + x) * 4 + 3]; };
  EXPECT_EQ(alpha(16, 16), 0xFF);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
}

}  // namespace
}  // namespace tavrenok::shell
