/*
 * Checks media_type_for case by case: each listed extension fixes the type from the path alone,
 * and a path without an extension falls back to its content, which here yields image/png or
 * text/plain.
 */
#include "shell/media_type.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell {
namespace {

TEST(MediaType, ByExtensionThenByContent) {
  // The length 16 is passed explicitly because the bytes contain NULs, which would otherwise cut
  // the string short at the first one.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const struct {
    const char* path;
    std::string content;
    const char* type;
  } cases[] = {
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-Ab12Cd34.js", "export {};", "text/javascript"},
      {"/assets/index-Ab12Cd34.css", "body{}", "text/css"},
      {"/icon.svg", "<svg/>", "image/svg+xml"},
      {"/font.woff2", "wOF2", "font/woff2"},
      {"/data.json", "{}", "application/json"},
      {"/picture", png, "image/png"},
      {"/notes", "plain words", "text/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_for(c.path, c.content), c.type) << c.path;
}

}  // namespace
}  // namespace tavrenok::shell
