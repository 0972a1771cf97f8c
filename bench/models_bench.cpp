// Cost of the configuration entry's JSON forms for a document of about 1 MiB, its summary, and of the
// manifest round trip, against nlohmann's own DOM parser as the baseline.

#include <benchmark/benchmark.h>

#include <string>

#include "models/config_entry.hpp"
#include "models/entry_summary.hpp"
#include "models/flatten.hpp"
#include "models/json_io.hpp"

namespace {

using namespace tavrenok::models;

// 200 services of 50 keys each, 10,000 objects in all, each holding a URL string, a floating-point
// timeout (key times 1.5) and a three-item array mixing strings and a number.
nlohmann::json large_document() {
  nlohmann::json document = nlohmann::json::object();
  for (int service = 0; service < 200; ++service) {
    nlohmann::json& settings = document["service" + std::to_string(service)];
    for (int key = 0; key < 50; ++key) {
      settings["key" + std::to_string(key)] = {{"url", "https://example.invalid/" + std::to_string(key)},
                                               {"timeout", key * 1.5},
                                               {"tags", {"a", "b", key}}};
    }
  }
  return document;
}

// Built on first call and kept for the whole run, so every read benchmark parses exactly the same
// compact entry text.
const std::string& entry_text() {
  static const std::string text =
      write_compact(ConfigEntry::from_json("shop", "production", large_document()));
  return text;
}

void BM_ReadConfigEntry(benchmark::State& state) {
  const std::string& text = entry_text();
  for (auto _ : state) benchmark::DoNotOptimize(read_config_entry(text));
  // Bytes of the entry text per iteration, so the read variants and the DOM baseline report
  // throughput over identical input.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadConfigEntry)->Unit(benchmark::kMillisecond);

// The partial reads: the syntax of the document left out is checked, its tree is not built.
void BM_ReadConfigEntryWithoutFlattened(benchmark::State& state) {
  const std::string& text = entry_text();
  for (auto _ : state) benchmark::DoNotOptimize(read_config_entry(text, EntryParts::WithoutFlattened));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadConfigEntryWithoutFlattened)->Unit(benchmark::kMillisecond);

void BM_ReadConfigEntryWithoutData(benchmark::State& state) {
  const std::string& text = entry_text();
  // Leaves out the data document; the flattened part is still read.
  for (auto _ : state) benchmark::DoNotOptimize(read_config_entry(text, EntryParts::WithoutData));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadConfigEntryWithoutData)->Unit(benchmark::kMillisecond);

// What a listing reads of every entry: the names, times and count, stepping over the documents.
void BM_ReadEntrySummary(benchmark::State& state) {
  const std::string& text = entry_text();
  // The same full entry text is scanned, so its bytes-per-second figure sits beside the full and
  // partial reads.
  for (auto _ : state) benchmark::DoNotOptimize(read_entry_summary(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadEntrySummary)->Unit(benchmark::kMillisecond);

void BM_NlohmannDomParseSameText(benchmark::State& state) {
  const std::string& text = entry_text();
  // Builds a full DOM of the whole entry text, metadata included, which is the baseline the reads
  // above are set against.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParseSameText)->Unit(benchmark::kMillisecond);

void BM_WriteConfigEntry(benchmark::State& state) {
  // The entry is built once outside the loop, so only write_compact is timed; no byte count is
  // set, so this row reports time alone.
  const ConfigEntry entry = ConfigEntry::from_json("shop", "production", large_document());
  for (auto _ : state) benchmark::DoNotOptimize(write_compact(entry));
}
BENCHMARK(BM_WriteConfigEntry)->Unit(benchmark::kMillisecond);

void BM_FlattenJson(benchmark::State& state) {
  const nlohmann::json document = large_document();
  // Flattens the document itself, not the entry text, so the cost of parsing is not part of this
  // figure.
  for (auto _ : state) benchmark::DoNotOptimize(flatten_json(document));
}
BENCHMARK(BM_FlattenJson)->Unit(benchmark::kMillisecond);

void BM_ManifestRoundTrip(benchmark::State& state) {
  VaultManifest manifest;
  manifest.version = "1.0.0";
  for (int i = 0; i < 50; ++i) {
    User user;
    user.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    user.username = "user" + std::to_string(i);
    user.passphrase_fingerprint = "q87dNxBJlZCngm1GASG8dC==";
    manifest.users.push_back(user);
    // Each project gets "dev" with 10 properties and "uat" with 12; the braces leave each
    // environment's last two members and the project's third member at their defaults.
    manifest.projects.push_back(
        {"project" + std::to_string(i), {{"dev", 10, {}, {}}, {"uat", 12, {}, {}}}, {}});
  }
  manifest.vault_key = "Zm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyMTI=";
  // Each iteration writes the manifest as pretty text and reads it back, so the figure covers both
  // directions of the round trip.
  for (auto _ : state) benchmark::DoNotOptimize(read_vault_manifest(write_pretty(manifest)));
}
BENCHMARK(BM_ManifestRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
