#pragma once

// Internal to the models module: steps over JSON text without building or decoding it, for readers
// that need a few parts of a large record and of the rest only that it is well formed. It accepts
// what the library's parser accepts; the rare tokens whose checks are subtle (strings with escapes,
// numbers that may not fit a double) are handed to the library itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrenok::models::detail {

class JsonSkim {
 public:
  // `text` must be valid UTF-8: the skim looks at ASCII only. A leading byte order mark is
  // stepped over, as the library does.
  explicit JsonSkim(std::string_view text);

  // Skips white space, then takes `c` when it comes next.
  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Steps over one value with at most `depth` levels of objects and arrays; false when the value
  // is not well formed or nests deeper.
  bool skip_value(std::size_t depth);
  // Steps over one string and gives it as written, quotes included; nothing when none is next or
  // it is not well formed.
  std::optional<std::string_view> skip_string();
  // Reads one string, decoded.
  std::optional<std::string> read_string();
  // The text of a string that skip_string gave.
  static std::string decoded(std::string_view token);
  // Whether only white space is left.
  bool at_end();

 private:
  void skip_space() {
    // Compact text, as the program writes it, has none.
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // Steps over the string at `at_`.
  bool step_string();
  bool skip_number();
  bool skip_word(std::string_view word);
  bool skip_container(char close, std::size_t depth);

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace tavrenok::models::detail
