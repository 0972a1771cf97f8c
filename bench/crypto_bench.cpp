// Costs of the crypto layer. The bare Argon2id call is the floor for derive_key: everything
// derive_key adds on top of it (salt copy, SHA-256 of the output, wiping) should stay within 5 %.

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "crypto/crypto.hpp"

namespace {

using namespace tavrenok::crypto;

// One fixed salt and passphrase give every derivation in this file the same input, so
// BM_Argon2idBare and BM_DeriveKey differ only in what derive_key does around the hash.
const std::array<std::uint8_t, salt_size> salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::string_view passphrase = "correct horse battery staple";

// `size` must be at least 1, since front() and back() need a character; for 4096 the text is a
// quote, 4,094 'x' characters and a quote.
std::string plaintext_of(std::int64_t size) {
  std::string text(static_cast<std::size_t>(size), 'x');
  text.front() = '"';
  text.back() = '"';
  return text;
}

void BM_Argon2idBare(benchmark::State& state) {
  std::array<std::uint8_t, argon2_output_size> out{};
  for (auto _ : state) {
    // Same passes, memory, lanes and output size as the crypto layer's constants, so a change to
    // those constants moves this floor with derive_key.
    const int rc = argon2id_hash_raw(argon2_passes, argon2_memory_kib, argon2_lanes, passphrase.data(),
                                     passphrase.size(), salt.data(), salt.size(), out.data(), out.size());
    // A failing call marks the run as skipped with the library's message rather than throwing.
    if (rc != ARGON2_OK) state.SkipWithError(argon2_error_message(rc));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Argon2idBare)->Unit(benchmark::kMillisecond);

void BM_DeriveKey(benchmark::State& state) {
  for (auto _ : state) {
    // derive_key returns a result, not a key: ok() reports success and error() carries the message
    // shown when it fails.
    auto derived = derive_key(passphrase, salt);
    if (!derived.ok()) state.SkipWithError(derived.error().message().c_str());
    benchmark::DoNotOptimize(derived);
  }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

// `seal` takes a plaintext and returns an envelope; `open` takes that envelope back.
template <typename Seal>
void BM_Seal(benchmark::State& state, Seal seal) {
  // range(0) is the Arg of the registration: 4 << 10 is 4,096 bytes and 1 << 20 is 1,048,576.
  const std::string plaintext = plaintext_of(state.range(0));
  for (auto _ : state) {
    auto envelope = seal(plaintext);
    if (!envelope.ok()) state.SkipWithError(envelope.error().message().c_str());
    benchmark::DoNotOptimize(envelope);
  }
  // Counts plaintext bytes, so the throughput column of a 1 MiB run is 1,048,576 bytes times
  // iterations over the elapsed time.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <typename Seal, typename Open>
void BM_Open(benchmark::State& state, Seal seal, Open open) {
  // The envelope is sealed once, before timing starts, so only `open` is timed; value() throws if
  // that seal failed.
  const std::string envelope = seal(plaintext_of(state.range(0))).value();
  for (auto _ : state) {
    auto opened = open(envelope);
    if (!opened.ok()) state.SkipWithError(opened.error().message().c_str());
    benchmark::DoNotOptimize(opened);
  }
  // Throughput is given in plaintext bytes, not envelope bytes, so seal and open rows of one size
  // compare directly.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

const auto with_passphrase = [](std::string_view plaintext) { return encrypt(plaintext, passphrase); };
const auto open_with_passphrase = [](std::string_view envelope) { return decrypt(envelope, passphrase); };
// Generated once at static initialisation and shared by both key variants, so each envelope opened
// was sealed with the same key.
const Key vault_key = Key::generate().value();
const auto with_key = [](std::string_view plaintext) { return encrypt_with_key(plaintext, vault_key); };
const auto open_with_key = [](std::string_view envelope) { return decrypt_with_key(envelope, vault_key); };

// Registers BM_Seal with the lambda as its `seal`, under the name "encrypt", once for each Arg.
BENCHMARK_CAPTURE(BM_Seal, encrypt, with_passphrase)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, decrypt, with_passphrase, open_with_passphrase)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Seal, encrypt_with_key, with_key)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, decrypt_with_key, with_key, open_with_key)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

void BM_PassphraseFingerprint(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(passphrase_fingerprint(passphrase));
}
BENCHMARK(BM_PassphraseFingerprint);

}  // namespace

BENCHMARK_MAIN();
