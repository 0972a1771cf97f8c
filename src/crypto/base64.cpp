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
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  Bytes out(text.size() / 4 * 3 - padding);
  std::size_t o = 0;
  const std::size_t full_groups = (text.size() - padding) / 4;
  for (std::size_t g = 0; g < full_groups; ++g, o += 3) {
    const char* in = text.data() + 4 * g;
    const int a = sextet(in[0]), b = sextet(in[1]), c = sextet(in[2]), d = sextet(in[3]);
    if ((a | b | c | d) < 0) return std::nullopt;
    const std::uint32_t group = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
    out[o] = static_cast<std::uint8_t>(group >> 16);
    out[o + 1] = static_cast<std::uint8_t>(group >> 8);
    out[o + 2] = static_cast<std::uint8_t>(group);
  }
  if (padding == 0) return out;
  // The last group: two or three characters, then the padding; unused low bits must be zero.
  const char* in = text.data() + 4 * full_groups;
  const int a = sextet(in[0]), b = sextet(in[1]);
  if ((a | b) < 0) return std::nullopt;
  out[o] = static_cast<std::uint8_t>(a << 2 | b >> 4);
  if (padding == 2) {
    if ((b & 0x0f) != 0) return std::nullopt;
    return out;
  }
  const int c = sextet(in[2]);
  if (c < 0 || (c & 0x03) != 0) return std::nullopt;
  out[o + 1] = static_cast<std::uint8_t>((b & 0x0f) << 4 | c >> 2);
  return out;
}

}  // namespace tavrenok::crypto
