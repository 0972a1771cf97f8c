// The command layer through its dispatcher: the cost of an unlock and of a single-property
// edit against one bare Argon2id derivation (the x_derivation counter), the times of a read and
// a search over shared-key configurations of 100 properties, and "get_config", "update_property"
// and "store_config" of a configuration of 100,000 properties, whose time beyond their
// derivations is set against one parse plus one serialisation of the same document by the same
// JSON library (the x_parse_serialise counter); and unlock, "get_config" and "update_property" beside a
// 255 MiB junk file, next to the same without it.

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"

namespace {

using nlohmann::json;
using tavrenok::commands::AppState;
using Clock = std::chrono::steady_clock;

std::string call(AppState& state, const char* name, const json& args) {
  const auto reply = tavrenok::commands::dispatch(state, name, tavrenok::commands::CallBody{args});
  if (!reply || !reply->ok)
    throw std::runtime_error(std::string(name) + ": " + (reply ? reply->json : "not found"));
  return reply->json;
}

// The derivation every sealed manifest copy pays, called bare.
void bare_derivation() {
  static const std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::array<std::uint8_t, 32> out{};
  const std::string passphrase = "bench-passphrase";
  if (argon2id_hash_raw(2, 19456, 1, passphrase.data(), passphrase.size(), salt.data(), salt.size(),
                        out.data(), out.size()) != ARGON2_OK) {
    throw std::runtime_error("argon2id failed");
  }
  benchmark::DoNotOptimize(out);
}

double bare_derivation_seconds() {
  static const double median = [] {
    std::array<double, 7> runs{};
    for (auto& run : runs) {
      const auto start = Clock::now();
      bare_derivation();
      run = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }();
  return median;
}

double seconds_of(const auto& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A shared-key vault with 100 configurations of 100 properties each, opened by its admin.
struct BenchVault {
  std::filesystem::path dir;
  AppState state;

  BenchVault() {
    std::random_device random;
    dir = std::filesystem::temp_directory_path() / ("tavrenok-commands-bench-" + std::to_string(random()));
    call(state, "init_vault", {{"vaultPath", dir.string()}, {"username", "admin"}, {"passphrase", "pw"}});
    json document = json::object();
    for (int i = 0; i < 100; ++i) {
      document["group" + std::to_string(i % 10)]["key" + std::to_string(i)] = "value " + std::to_string(i);
    }
    for (int i = 0; i < 100; ++i) {
      call(state, "store_config",
           {{"project", "project" + std::to_string(i / 4)},
            {"environment", "env" + std::to_string(i % 4)},
            {"jsonContent", document.dump()}});
    }
  }
  ~BenchVault() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

BenchVault& bench_vault() {
  static BenchVault vault;
  return vault;
}

// Times the loop itself so the ratio to one derivation can be reported beside the figure.
template <typename Body>
void timed(benchmark::State& state, bool against_derivation, Body&& body) {
  const auto start = Clock::now();
  for (auto _ : state) body();
  const double per_iteration =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  if (against_derivation) state.counters["x_derivation"] = per_iteration / bare_derivation_seconds();
}

void BM_BareDerivation(benchmark::State& state) {
  timed(state, true, [] { bare_derivation(); });
}
BENCHMARK(BM_BareDerivation)->Unit(benchmark::kMillisecond);

// Each iteration also times one bare derivation, untimed by the framework, so that the fastest
// unlock is set against the fastest derivation of the same stretch of the run (x_fastest).
void BM_UnlockVault(benchmark::State& state) {
  auto& vault = bench_vault();
  AppState session;
  const json args{{"vaultPath", vault.dir.string()}, {"username", "admin"}, {"passphrase", "pw"}};
  double fastest_unlock = 1e9;
  double fastest_derivation = 1e9;
  const auto start = Clock::now();
  double paused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double derivation = seconds_of(bare_derivation);
    fastest_derivation = std::min(fastest_derivation, derivation);
    paused += derivation;
    state.ResumeTiming();
    fastest_unlock = std::min(
        fastest_unlock, seconds_of([&] { benchmark::DoNotOptimize(call(session, "unlock_vault", args)); }));
  }
  const double per_iteration = (std::chrono::duration<double>(Clock::now() - start).count() - paused) /
                               static_cast<double>(state.iterations());
  state.counters["x_derivation"] = per_iteration / bare_derivation_seconds();
  state.counters["x_fastest"] = fastest_unlock / fastest_derivation;
}
BENCHMARK(BM_UnlockVault)->Unit(benchmark::kMillisecond);

void BM_GetConfig100Properties(benchmark::State& state) {
  auto& vault = bench_vault();
  const json args{{"project", "project7"}, {"environment", "env2"}};
  timed(state, false, [&] { benchmark::DoNotOptimize(call(vault.state, "get_config", args)); });
}
BENCHMARK(BM_GetConfig100Properties)->Unit(benchmark::kMicrosecond);

void BM_SearchConfigs100Configurations(benchmark::State& state) {
  auto& vault = bench_vault();
  const json args{{"query", "key4"}};
  timed(state, false, [&] { benchmark::DoNotOptimize(call(vault.state, "search_configs", args)); });
}
BENCHMARK(BM_SearchConfigs100Configurations)->Unit(benchmark::kMillisecond);

void BM_UpdateProperty(benchmark::State& state) {
  auto& vault = bench_vault();
  int round = 0;
  timed(state, true, [&] {
    const json args{{"project", "project3"},
                    {"environment", "env1"},
                    {"propertyKey", "group3:key13"},
                    {"newValue", std::to_string(++round)}};
    benchmark::DoNotOptimize(call(vault.state, "update_property", args));
  });
}
BENCHMARK(BM_UpdateProperty)->Unit(benchmark::kMillisecond);

// One shared-key configuration of 100,000 properties (1,000 groups of 100), and its JSON text.
struct LargeVault {
  std::filesystem::path dir;
  AppState state;
  std::string text;

  LargeVault() {
    std::random_device random;
    dir = std::filesystem::temp_directory_path() / ("tavrenok-large-bench-" + std::to_string(random()));
    call(state, "init_vault", {{"vaultPath", dir.string()}, {"username", "admin"}, {"passphrase", "pw"}});
    json document = json::object();
    for (int group = 0; group < 1000; ++group) {
      json& members = document["group" + std::to_string(group)];
      for (int key = 0; key < 100; ++key) {
        members["key" + std::to_string(key)] = "value " + std::to_string(group * 100 + key);
      }
    }
    text = document.dump();
    call(state, "store_config", {{"project", "large"}, {"environment", "prod"}, {"jsonContent", text}});
  }
  ~LargeVault() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

LargeVault& large_vault() {
  static LargeVault vault;
  return vault;
}

// Each iteration also times, untimed by the framework, one parse plus one serialisation of the
// large document and the derivations the command pays, so that a machine whose load changes
// during the run still sets the command against work done under the same load. Reported: the
// median over iterations of the command's time beyond its derivations against that baseline.
template <typename Body>
void timed_against_json(benchmark::State& state, int derivations, Body&& body) {
  const std::string& text = large_vault().text;
  std::vector<double> ratios;
  std::vector<double> baselines;
  for (auto _ : state) {
    state.PauseTiming();
    const double baseline = seconds_of([&] {
      auto parsed = json::parse(text);
      benchmark::DoNotOptimize(parsed.dump());
    });
    double derivation = 0;
    for (int i = 0; i < derivations; ++i) derivation += seconds_of(bare_derivation);
    state.ResumeTiming();
    const double took = seconds_of(body);
    ratios.push_back((took - derivation) / baseline);
    baselines.push_back(baseline);
  }
  state.counters["parse_serialise_ms"] = median(baselines) * 1000;
  state.counters["x_parse_serialise"] = median(ratios);
}

void BM_GetConfig100000Properties(benchmark::State& state) {
  auto& vault = large_vault();
  const json args{{"project", "large"}, {"environment", "prod"}};
  timed_against_json(state, 0, [&] { benchmark::DoNotOptimize(call(vault.state, "get_config", args)); });
}
BENCHMARK(BM_GetConfig100000Properties)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_UpdateProperty100000Properties(benchmark::State& state) {
  auto& vault = large_vault();
  int round = 0;
  timed_against_json(state, 1, [&] {
    const json args{{"project", "large"},
                    {"environment", "prod"},
                    {"propertyKey", "group500:key50"},
                    {"newValue", std::to_string(++round)}};
    benchmark::DoNotOptimize(call(vault.state, "update_property", args));
  });
}
BENCHMARK(BM_UpdateProperty100000Properties)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StoreConfig100000Properties(benchmark::State& state) {
  auto& vault = large_vault();
  const json args{{"project", "large"}, {"environment", "prod"}, {"jsonContent", vault.text}};
  timed_against_json(state, 1, [&] { benchmark::DoNotOptimize(call(vault.state, "store_config", args)); });
}
BENCHMARK(BM_StoreConfig100000Properties)->Unit(benchmark::kMillisecond)->MinTime(2);

// Two vaults alike but for the junk of the second: beside its one configuration and beside its
// members record a 255 MiB sparse file, named as a sync tool names its conflict copies. Each is
// opened by its admin in a session of its own.
struct JunkVaults {
  std::filesystem::path clean;
  std::filesystem::path junk;
  AppState clean_session;
  AppState junk_session;

  JunkVaults() {
    std::random_device random;
    const std::string tag = std::to_string(random());
    clean = std::filesystem::temp_directory_path() / ("tavrenok-clean-bench-" + tag);
    junk = std::filesystem::temp_directory_path() / ("tavrenok-junk-bench-" + tag);
    AppState making;
    call(making, "init_vault", {{"vaultPath", clean.string()}, {"username", "admin"}, {"passphrase", "pw"}});
    json document = json::object();
    for (int i = 0; i < 100; ++i) {
      document["group" + std::to_string(i % 10)]["key" + std::to_string(i)] = "value " + std::to_string(i);
    }
    call(making, "store_config",
         {{"project", "shop"}, {"environment", "prod"}, {"jsonContent", document.dump()}});
    std::filesystem::copy(clean, junk, std::filesystem::copy_options::recursive);
    const std::string conflict = ".sync-conflict-20261216-030540-HICI6EZ.enc";
    for (const auto& path : {junk / ".vault/configs/shop/prod" / ("config" + conflict),
                             junk / ".vault" / ("members" + conflict)}) {
      std::ofstream(path).close();
      std::filesystem::resize_file(path, std::uintmax_t{255} << 20);
    }
    call(clean_session, "unlock_vault", unlock_args(clean));
    call(junk_session, "unlock_vault", unlock_args(junk));
  }
  ~JunkVaults() {
    std::error_code ignored;
    std::filesystem::remove_all(clean, ignored);
    std::filesystem::remove_all(junk, ignored);
  }
  static json unlock_args(const std::filesystem::path& dir) {
    return {{"vaultPath", dir.string()}, {"username", "admin"}, {"passphrase", "pw"}};
  }
};

JunkVaults& junk_vaults() {
  static JunkVaults vaults;
  return vaults;
}

// Each iteration runs the command once on either vault, in turns, and the framework times both.
// Reported: the median of each and what the junk adds (extra_ms, at most 50).
template <typename Command>
void with_and_without_junk(benchmark::State& state, Command&& command) {
  auto& vaults = junk_vaults();
  std::vector<double> without;
  std::vector<double> with;
  for (auto _ : state) {
    without.push_back(seconds_of([&] { command(vaults.clean_session, vaults.clean); }));
    with.push_back(seconds_of([&] { command(vaults.junk_session, vaults.junk); }));
  }
  state.counters["without_junk_ms"] = median(without) * 1000;
  state.counters["with_junk_ms"] = median(with) * 1000;
  state.counters["extra_ms"] = (median(with) - median(without)) * 1000;
}

void BM_UnlockBesideJunk(benchmark::State& state) {
  with_and_without_junk(state, [](AppState&, const std::filesystem::path& dir) {
    AppState session;
    benchmark::DoNotOptimize(call(session, "unlock_vault", JunkVaults::unlock_args(dir)));
  });
}
BENCHMARK(BM_UnlockBesideJunk)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_GetConfigBesideJunk(benchmark::State& state) {
  const json args{{"project", "shop"}, {"environment", "prod"}};
  with_and_without_junk(state, [&](AppState& session, const std::filesystem::path&) {
    benchmark::DoNotOptimize(call(session, "get_config", args));
  });
}
BENCHMARK(BM_GetConfigBesideJunk)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_UpdatePropertyBesideJunk(benchmark::State& state) {
  int round = 0;
  with_and_without_junk(state, [&](AppState& session, const std::filesystem::path&) {
    const json args{{"project", "shop"},
                    {"environment", "prod"},
                    {"propertyKey", "group3:key13"},
                    {"newValue", std::to_string(++round)}};
    benchmark::DoNotOptimize(call(session, "update_property", args));
  });
}
BENCHMARK(BM_UpdatePropertyBesideJunk)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
