#include "crypto/base64.hpp"

#include <openssl/evp.h>

#include <array>

namespace tavrenok::crypto {

namespace {

// EVP_EncodeBlock takes an int length; whole groups of three keep chunks independent.
constexpr std::size_t encode_chunk = std::size_t{3} << 28;

constexpr std::array<std::int8_t, 256> decode_table = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}();

int sextet(char c) { return decode_table[static_cast<unsigned char>(c)]; }

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // room for the NUL it writes
  std::size_t written = 0;
  for (std::size_t at = 0; at < bytes.size(); at += encode_chunk) {
    const std::size_t n = std::min(encode_chunk, bytes.size() - at);
    written += static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(text.data() + written), bytes.data() + at, static_cast<int>(n)));
  }
  text.resize(written);
  return text;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Written out rather than taken from OpenSSL: its decoders skip white space and ignore the
// unused bits, and only the canonical text may be accepted.
std::optional<Bytes> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const int a = sextet(text[at]);
    const int b = sextet(text[at + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(a << 2 | b >> 4));
    if (text[at + 2] == '=') {
      if (!last || text[at + 3] != '=' || (b & 0x0f) != 0) return std::nullopt;
      break;
    }
    const int c = sextet(text[at + 2]);
    if (c < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((b & 0x0f) << 4 | c >> 2));
    if (text[at + 3] == '=') {
      if (!last || (c & 0x03) != 0) return std::nullopt;
      break;
    }
    const int d = sextet(text[at + 3]);
    if (d < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((c & 0x03) << 6 | d));
  }
  return out;
}

}  // namespace tavrenok::crypto
