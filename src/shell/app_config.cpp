/*
 * Reads the application's JSON configuration into AppConfig and PackageInfo, and parses dotted
 * version numbers. parse_app_config first rejects any text that is not a JSON object. It then
 * reads each required key with at(), so a missing key or a wrong type throws and becomes the
 * returned error. The package version comes from the top-level version string, and the development
 * address must be a valid URI.
 */
#include "shell/app_config.hpp"

#include <glib.h>

#include <charconv>
#include <nlohmann/json.hpp>

namespace tavrenok::shell {

namespace {

using Json = nlohmann::json;

std::optional<double> optional_number(const Json& object, const char* key) {
  const auto it = object.find(key);
  // An absent key and an explicit null both leave the value unset; any other non-number throws
  // from get and ends as a configuration error.
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<double>();
}

WindowConfig parse_window(const Json& w) {
  WindowConfig window;
  window.label = w.at("label").get<std::string>();
  window.url = w.at("url").get<std::string>();
  window.title = w.at("title").get<std::string>();
  window.width = w.at("width").get<double>();
  window.height = w.at("height").get<double>();
  window.min_width = optional_number(w, "minWidth");
  window.min_height = optional_number(w, "minHeight");
  window.max_width = optional_number(w, "maxWidth");
  window.max_height = optional_number(w, "maxHeight");
  window.x = optional_number(w, "x");
  window.y = optional_number(w, "y");
  // value() supplies the default only when the key is absent; a present value of the wrong type
  // throws.
  window.center = w.value("center", false);
  window.resizable = w.value("resizable", true);
  window.decorated = w.value("decorations", true);
  window.visible = w.value("visible", true);
  window.fullscreen = w.value("fullscreen", false);
  return window;
}

}  // namespace

Result<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return Err{"invalid version " + std::string(text)};
      ++p;
    }
    const auto [next, ec] = std::from_chars(p, end, *parts[i]);
    // Refuses an empty part, a value too large for unsigned, and any leading zero: "1.02.3" fails,
    // while "0.1.0" is accepted.
    if (ec != std::errc{} || next == p || (next - p > 1 && *p == '0'))
      return Err{"invalid version " + std::string(text)};
    p = next;
  }
  // Nothing may follow the patch number, so "1.2.3-beta" is refused.
  if (p != end) return Err{"invalid version " + std::string(text)};
  return version;
}

Result<ParsedConfig, std::string> parse_app_config(std::string_view json_text) {
  // With exceptions disabled, a syntax error yields a discarded value instead of a throw.
  const Json doc = Json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return Err{std::string("the configuration is not a JSON object")};
  try {
    ParsedConfig parsed;
    AppConfig& config = parsed.config;
    config.product_name = doc.at("productName").get<std::string>();
    config.version = doc.at("version").get<std::string>();
    config.identifier = doc.at("identifier").get<std::string>();
    for (const Json& w : doc.at("app").at("windows")) config.windows.push_back(parse_window(w));
    config.content_security_policy = doc.at("app").at("security").at("csp").get<std::string>();
    config.dev_url = doc.at("build").at("devUrl").get<std::string>();
    if (!g_uri_is_valid(config.dev_url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
      return Err{"invalid development-server address " + config.dev_url};
    }
    config.frontend_dist = doc.at("build").at("frontendDist").get<std::string>();
    config.bundle_icons = doc.at("bundle").at("icon").get<std::vector<std::string>>();

    const Json& package = doc.at("package");
    // The package name is the product name; the package object's "name" goes to package_name
    // instead.
    parsed.package.name = config.product_name;
    auto version = parse_semantic_version(config.version);
    if (!version) return pass_up(version);
    parsed.package.version = version.value();
    parsed.package.authors = package.at("authors").get<std::string>();
    parsed.package.description = package.at("description").get<std::string>();
    parsed.package.package_name = package.at("name").get<std::string>();
    return parsed;
  } catch (const Json::exception& e) {
    return Err{std::string("invalid configuration: ") + e.what()};
  }
}

}  // namespace tavrenok::shell
