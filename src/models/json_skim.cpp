#include "models/json_skim.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavrenok::models::detail {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number's integer part can only leave a double's range beyond 308 digits.
constexpr std::size_t kDigitsAlwaysInRange = 300;

// The bytes that a string holds as they are: all but the quote, the backslash and control characters.
constexpr std::array<bool, 256> kPlainInString = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0x20; c < plain.size(); ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// The library's own verdict on one token, for the checks it alone should make.
bool library_accepts(std::string_view token) { return nlohmann::json::accept(token); }

}  // namespace

JsonSkim::JsonSkim(std::string_view text) : text_(text) {
  if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
}

bool JsonSkim::at_end() {
  skip_space();
  return at_ == text_.size();
}

bool JsonSkim::step_string() {
  const std::size_t start = at_;
  ++at_;  // the opening quote
  bool escaped = false;
  while (at_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (kPlainInString[c]) {
      ++at_;
      continue;
    }
    if (c == '"') {
      ++at_;
      // Escapes, \u pairs of surrogates above all, are the library's to judge.
      return !escaped || library_accepts(text_.substr(start, at_ - start));
    }
    if (c < 0x20) return false;
    if (c == '\\') {
      escaped = true;
      ++at_;  // the escaped character cannot end the string
      if (at_ == text_.size()) return false;
    }
    ++at_;
  }
  return false;
}

std::optional<std::string_view> JsonSkim::skip_string() {
  skip_space();
  if (at_ == text_.size() || text_[at_] != '"') return std::nullopt;
  const std::size_t start = at_;
  if (!step_string()) return std::nullopt;
  return text_.substr(start, at_ - start);
}

std::optional<std::string> JsonSkim::read_string() {
  auto token = skip_string();
  if (!token) return std::nullopt;
  return decoded(*token);
}

std::string JsonSkim::decoded(std::string_view token) {
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return std::string(inner);
  return nlohmann::json::parse(token).get<std::string>();
}

bool JsonSkim::skip_number() {
  const std::size_t start = at_;
  const auto digits = [&] {
    const std::size_t first = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    return at_ - first;
  };
  if (text_[at_] == '-') ++at_;
  if (at_ == text_.size() || !is_digit(text_[at_])) return false;
  const bool leading_zero = text_[at_] == '0';
  const std::size_t integer_digits = digits();
  if (leading_zero && integer_digits > 1) return false;
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (digits() == 0) return false;
  }
  bool exponent = false;
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    exponent = true;
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (digits() == 0) return false;
  }
  // The library refuses a number that overflows a double.
  if (exponent || integer_digits > kDigitsAlwaysInRange) {
    return library_accepts(text_.substr(start, at_ - start));
  }
  return true;
}

bool JsonSkim::skip_word(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) return false;
  at_ += word.size();
  return true;
}

bool JsonSkim::skip_container(char close, std::size_t depth) {
  if (depth == 0) return false;
  ++at_;  // the opening bracket
  if (take(close)) return true;
  do {
    if (close == '}' && (!skip_string() || !take(':'))) return false;
    if (!skip_value(depth - 1)) return false;
  } while (take(','));
  return take(close);
}

bool JsonSkim::skip_value(std::size_t depth) {
  skip_space();
  if (at_ == text_.size()) return false;
  switch (text_[at_]) {
    case '{':
      return skip_container('}', depth);
    case '[':
      return skip_container(']', depth);
    case '"':
      return skip_string().has_value();
    case 't':
      return skip_word("true");
    case 'f':
      return skip_word("false");
    case 'n':
      return skip_word("null");
    default:
      return skip_number();
  }
}

}  // namespace tavrenok::models::detail
