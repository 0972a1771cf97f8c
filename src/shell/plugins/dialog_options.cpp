/*
 * Turns the page's JSON dialog options into FileDialogOptions and MessageOptions, and turns chosen
 * paths into the reply. Each malformed field becomes an "Invalid dialog options: ..." error, and
 * the first one found is returned. Absent and null members fall back to defaults: dark theme, a
 * single "Ok" button, and the struct's own flag values. filter_patterns turns a filter's
 * extensions into glob patterns that ignore letter case.
 */
#include "shell/plugins/dialog_options.hpp"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tavrenok::shell::plugins {

namespace {

using Json = nlohmann::json;

Err<std::string> invalid(std::string_view what) {
  return Err{"Invalid dialog options: " + std::string(what)};
}

// Absent and null both mean "not given".
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<std::optional<std::string>, std::string> optional_text(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr) {
    return std::optional<std::string>{};
  }
  if (!value->is_string()) {
    return invalid(std::string("\"") + key + "\" must be a string");
  }
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool, std::string> flag(const Json& object, const char* key, bool fallback) {
  const Json* value = member(object, key);
  if (value == nullptr) {
    return fallback;
  }
  if (!value->is_boolean()) {
    return invalid(std::string("\"") + key + "\" must be true or false");
  }
  return value->get<bool>();
}

// An absent "filters" gives an empty list, and the first bad filter or extension rejects the whole
// list. Only one leading dot is dropped, so ".txt" and "txt" both store "txt".
Result<std::vector<FileFilter>, std::string> filters_of(const Json& object) {
  const Json* value = member(object, "filters");
  std::vector<FileFilter> filters;
  if (value == nullptr) {
    return filters;
  }
  if (!value->is_array()) {
    return invalid("\"filters\" must be a list");
  }
  for (const Json& item : *value) {
    const Json* name = item.is_object() ? member(item, "name") : nullptr;
    const Json* extensions = item.is_object() ? member(item, "extensions") : nullptr;
    if (name == nullptr || !name->is_string() || extensions == nullptr || !extensions->is_array()) {
      return invalid("a filter needs a \"name\" and a list of \"extensions\"");
    }
    FileFilter filter{.name = name->get<std::string>(), .extensions = {}};
    for (const Json& extension : *extensions) {
      if (!extension.is_string() || extension.get<std::string>().empty()) {
        return invalid("a filter's extensions must be non-empty strings");
      }
      std::string text = extension.get<std::string>();
      filter.extensions.push_back(text.starts_with('.') ? text.substr(1) : text);
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<DialogTheme, std::string> theme_of(const Json& object) {
  const Json* value = member(object, "theme");
  // Comparing the JSON value with a string literal is false for non-strings, so a number or a list
  // reaches the error below rather than throwing.
  if (value == nullptr || *value == "dark") {
    return DialogTheme::Dark;
  }
  if (*value == "light") {
    return DialogTheme::Light;
  }
  return invalid("\"theme\" must be \"dark\" or \"light\"");
}

// Only the first `count` slots of `keys` and `labels` are used; the remaining slots stay empty.
struct ButtonSet {
  std::string_view name;
  std::array<std::string_view, 3> keys;  // lower-case roles, for the by-role form
  std::array<std::string_view, 3> labels;
  std::size_t count;
};

// Order matters: entry 0 is the default when no buttons are given, and the by-role form searches
// this table from the end, so larger sets are tried first.
constexpr std::array<ButtonSet, 4> kButtonSets{{
    {"Ok", {"ok"}, {"Ok"}, 1},
    {"OkCancel", {"ok", "cancel"}, {"Ok", "Cancel"}, 2},
    {"YesNo", {"yes", "no"}, {"Yes", "No"}, 2},
    {"YesNoCancel", {"yes", "no", "cancel"}, {"Yes", "No", "Cancel"}, 3},
}};

const ButtonSet* button_set(std::string_view name) {
  for (const ButtonSet& set : kButtonSets) {
    if (set.name == name) {
      return &set;
    }
  }
  return nullptr;
}

// Accepts null (a single "Ok"), a set name, a non-empty list of strings of any length, a
// one-member object keyed by a set name, or an object keyed by lower-case roles.
Result<std::vector<std::string>, std::string> buttons_of(const Json* value) {
  const auto standard = [](const ButtonSet& set) {
    return std::vector<std::string>(set.labels.begin(), set.labels.begin() + static_cast<long>(set.count));
  };
  const auto all_strings = [](const Json& list) {
    for (const Json& item : list) {
      if (!item.is_string()) {
        return false;
      }
    }
    return !list.empty();
  };
  if (value == nullptr) {
    return standard(kButtonSets[0]);
  }
  if (value->is_string()) {
    if (const ButtonSet* set = button_set(value->get<std::string>())) {
      return standard(*set);
    }
    return invalid("unknown buttons \"" + value->get<std::string>() + "\"");
  }
  if (value->is_array() && all_strings(*value)) {
    return value->get<std::vector<std::string>>();
  }
  // A one-member object whose key is not a set name, such as {"ok": "Go"}, falls through to the
  // by-role form below and yields ["Go"].
  if (value->is_object() && value->size() == 1) {
    // {"OkCancel": ["Send", "Back"]} or {"Ok": "Send"}
    const auto& [name, labels] = *value->items().begin();
    if (const ButtonSet* set = button_set(name)) {
      if (labels.is_string() && set->count == 1) {
        return std::vector<std::string>{labels.get<std::string>()};
      }
      if (labels.is_array() && labels.size() == set->count && all_strings(labels)) {
        return labels.get<std::vector<std::string>>();
      }
      return invalid("\"" + name + "\" needs " + std::to_string(set->count) + " labels");
    }
  }
  // Trace of {"yes": "Delete", "no": "Keep"}: YesNoCancel stops at the missing "cancel" with two
  // labels. YesNo then collects both, and since the object also has exactly two members, the
  // result is ["Delete", "Keep"].
  if (value->is_object()) {
    // {"yes": "Delete", "no": "Keep"}: roles in their set's order.
    for (auto set = kButtonSets.rbegin(); set != kButtonSets.rend(); ++set) {
      std::vector<std::string> labels;
      for (std::size_t i = 0; i < set->count; ++i) {
        const Json* label = member(*value, std::string(set->keys[i]).c_str());
        if (label == nullptr || !label->is_string()) {
          break;
        }
        labels.push_back(label->get<std::string>());
      }
      // Requiring the object's size to equal count rejects extra keys, so {"ok": "A", "maybe":
      // "B"} matches no set.
      if (labels.size() == set->count && value->size() == set->count) {
        return labels;
      }
    }
  }
  return invalid("\"buttons\" not understood");
}

}  // namespace

// Null options mean every default. Text, filters and theme are all checked before any of them is
// stored in `parsed`.
Result<FileDialogOptions, std::string> parse_file_dialog_options(const Json& options) {
  FileDialogOptions parsed;
  if (options.is_null()) {
    return parsed;
  }
  if (!options.is_object()) {
    return invalid("\"options\" must be an object");
  }
  auto title = optional_text(options, "title");
  if (!title) {
    return pass_up(title);
  }
  auto default_path = optional_text(options, "defaultPath");
  if (!default_path) {
    return pass_up(default_path);
  }
  auto filters = filters_of(options);
  if (!filters) {
    return pass_up(filters);
  }
  auto theme = theme_of(options);
  if (!theme) {
    return pass_up(theme);
  }
  parsed.title = std::move(*title);
  parsed.default_path = std::move(*default_path);
  parsed.theme = *theme;
  parsed.filters = std::move(*filters);
  // Each flag's fallback is the value FileDialogOptions already holds, so an absent flag keeps the
  // struct's default.
  for (auto [key, target] :
       {std::pair{"directory", &parsed.directory}, std::pair{"multiple", &parsed.multiple},
        std::pair{"canCreateDirectories", &parsed.can_create_directories}}) {
    auto value = flag(options, key, *target);
    if (!value) {
      return pass_up(value);
    }
    *target = *value;
  }
  return parsed;
}

// Unlike file options, null arguments are an error here, because "message" is required. "kind" is
// left at the struct default when absent.
Result<MessageOptions, std::string> parse_message_options(const Json& args) {
  if (!args.is_object()) {
    return invalid("the arguments must be an object");
  }
  MessageOptions parsed;
  const Json* message = member(args, "message");
  if (message == nullptr || !message->is_string()) {
    return invalid("\"message\" must be a string");
  }
  parsed.message = message->get<std::string>();
  auto title = optional_text(args, "title");
  if (!title) {
    return pass_up(title);
  }
  parsed.title = std::move(*title);
  // A "kind" that is not a string equals none of the three names and so is reported as invalid.
  if (const Json* kind = member(args, "kind")) {
    if (*kind == "info") {
      parsed.kind = MessageKind::Info;
    } else if (*kind == "warning") {
      parsed.kind = MessageKind::Warning;
    } else if (*kind == "error") {
      parsed.kind = MessageKind::Error;
    } else {
      return invalid("\"kind\" must be \"info\", \"warning\" or \"error\"");
    }
  }
  auto buttons = buttons_of(member(args, "buttons"));
  if (!buttons) {
    return pass_up(buttons);
  }
  parsed.buttons = std::move(*buttons);
  auto theme = theme_of(args);
  if (!theme) {
    return pass_up(theme);
  }
  parsed.theme = *theme;
  return parsed;
}

// With `multiple`, the reply is always a list, an empty one on cancel. Otherwise it is the first
// path, or null when nothing was chosen.
Reply chosen_paths_reply(const std::vector<std::string>& paths, bool multiple) {
  Json reply;  // null: cancelled
  if (multiple) {
    reply = paths;
  } else if (!paths.empty()) {
    reply = paths.front();
  }
  try {
    return Reply::success_json(reply.dump());
  } catch (const Json::type_error&) {
    // dump throws type_error on bytes that are not valid UTF-8, which a file name can contain.
    return Reply::error_text("The chosen path's name is not UTF-8 text");
  }
}

// Example: "Txt" becomes "*.[tT][xX][tT]" and "a?" becomes "*.[aA][?]". Glob metacharacters are
// bracketed so they match literally, "*" alone matches any name, and other characters are copied
// unchanged.
std::vector<std::string> filter_patterns(const FileFilter& filter) {
  std::vector<std::string> patterns;
  for (const std::string& extension : filter.extensions) {
    if (extension == "*") {
      patterns.emplace_back("*");
      continue;
    }
    std::string pattern = "*.";
    for (const char c : extension) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalpha(u)) {
        pattern += {'[', static_cast<char>(std::tolower(u)), static_cast<char>(std::toupper(u)), ']'};
      } else if (c == '[' || c == ']' || c == '*' || c == '?') {
        pattern += {'[', c, ']'};
      } else {
        pattern += c;
      }
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

}  // namespace tavrenok::shell::plugins
