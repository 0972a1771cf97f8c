// Costs of the crypto layer. The bare Argon2id call is the floor for derive_key: everything
// derive_key adds on top of it (salt copy, SHA-256 of the output, wiping) should stay within 5 %.

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "crypto/crypto.hpp"

namespace {

using namespace tavrenok::crypto;

const std::array<std::uint8_t, salt_size> salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::string_view passphrase = "correct horse battery staple";

std::string plaintext_of(std::int64_t size) {
  std::string text(static_cast<std::size_t>(size), 'x');
  text.front() = '"';
  text.back() = '"';
  return text;
}

void BM_Argon2idBare(benchmark::State& state) {
  std::array<std::uint8_t, argon2_output_size> out{};
  for (auto _ : state) {
    const int rc = argon2id_hash_raw(argon2_passes, argon2_memory_kib, argon2_lanes, passphrase.data(),
                                     passphrase.size(), salt.data(), salt.size(), out.data(), out.size());
    if (rc != ARGON2_OK) state.SkipWithError(argon2_error_message(rc));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Argon2idBare)->Unit(benchmark::kMillisecond);

void BM_DeriveKey(benchmark::State& state) {
  for (auto _ : state) {
    auto derived = derive_key(passphrase, salt);
    if (!derived.ok()) state.SkipWithError(derived.error().message().c_str());
    benchmark::DoNotOptimize(derived);
  }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

void BM_Encrypt(benchmark::State& state) {
  const std::string plaintext = plaintext_of(state.range(0));
  for (auto _ : state) {
    auto envelope = encrypt(plaintext, passphrase);
    if (!envelope.ok()) state.SkipWithError(envelope.error().message().c_str());
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Encrypt)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Decrypt(benchmark::State& state) {
  const std::string envelope = encrypt(plaintext_of(state.range(0)), passphrase).value();
  for (auto _ : state) {
    auto opened = decrypt(envelope, passphrase);
    if (!opened.ok()) state.SkipWithError(opened.error().message().c_str());
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Decrypt)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_EncryptWithKey(benchmark::State& state) {
  const std::string plaintext = plaintext_of(state.range(0));
  const Key key = Key::generate().value();
  for (auto _ : state) {
    auto envelope = encrypt_with_key(plaintext, key);
    if (!envelope.ok()) state.SkipWithError(envelope.error().message().c_str());
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptWithKey)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_DecryptWithKey(benchmark::State& state) {
  const Key key = Key::generate().value();
  const std::string envelope = encrypt_with_key(plaintext_of(state.range(0)), key).value();
  for (auto _ : state) {
    auto opened = decrypt_with_key(envelope, key);
    if (!opened.ok()) state.SkipWithError(opened.error().message().c_str());
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecryptWithKey)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_PassphraseFingerprint(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(passphrase_fingerprint(passphrase));
}
BENCHMARK(BM_PassphraseFingerprint);

}  // namespace

BENCHMARK_MAIN();
