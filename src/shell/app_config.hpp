#pragma once

// The application's compiled-in configuration: identity, the window, the page's policy,
// the build and bundle settings, and the package information.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavrenok::shell {

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the embedded assets, e.g. "index.html"
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool fullscreen = false;
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  std::string dev_url;  // used only while developing; the built program always serves the embedded page
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
};

struct ParsedConfig {
  AppConfig config;
  PackageInfo package;
};

Result<ParsedConfig, std::string> parse_app_config(std::string_view json_text);

Result<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace tavrenok::shell
