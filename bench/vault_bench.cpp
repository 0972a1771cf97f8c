// Costs of the vault operations, each measured beside what it cannot avoid: one bare Argon2id
// derivation per manifest copy or per-user file it seals or opens. The "vs_derivations" counter is
// a plain ratio (shown with an "s"): the operation's time over that floor, the derivations run one
// after another.

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/session_commands.hpp"
#include "crypto/key_derivation.hpp"
#include "models/json_io.hpp"
#include "models/timestamp.hpp"
#include "vault/vault.hpp"

namespace {

using namespace tavrenok;
using nlohmann::json;
constexpr const char* kPass = "correct horse battery staple";

void bare_derivation() {
  static const std::array<std::uint8_t, crypto::salt_size> salt{1, 2,  3,  4,  5,  6,  7,  8,
                                                                9, 10, 11, 12, 13, 14, 15, 16};
  std::array<std::uint8_t, crypto::argon2_output_size> out{};
  argon2id_hash_raw(crypto::argon2_passes, crypto::argon2_memory_kib, crypto::argon2_lanes, kPass,
                    std::char_traits<char>::length(kPass), salt.data(), salt.size(), out.data(), out.size());
  benchmark::DoNotOptimize(out);
}

// Seconds of one bare derivation, the median of a few runs, measured where it is used so that the
// ratio compares two figures taken under the same load.
double derivation_seconds() {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bare_derivation();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Reports the mean time per iteration over `derivations` bare derivations of `derivation` seconds.
void report_against_derivations(benchmark::State& state, double derivations, double derivation) {
  state.counters["vs_derivations"] =
      benchmark::Counter(derivation * derivations * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["derivations"] = derivations;
}

struct VaultFolder {
  std::string path;
  vault::Vault vault;
  vault::OpenManifest manifest;

  explicit VaultFolder(bool per_user) : path(make_temp()), vault(path + "/v") {
    manifest = vault.initialize("alice", kPass).value();
    if (per_user) {
      manifest.vault_key.clear();
      (void)vault.save_manifest(manifest, {"alice", kPass});
    }
  }
  ~VaultFolder() { std::filesystem::remove_all(path); }

  static std::string make_temp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrenok-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }
};

// Writes a configuration and lists it in the index without saving the manifest, to set up big vaults fast.
void add_config(VaultFolder& folder, const std::string& project, const std::string& environment,
                json document) {
  const auto entry = models::ConfigEntry::from_json(project, environment, std::move(document));
  const std::string text = models::write_compact(entry);
  auto written =
      folder.vault.write_config({{project, environment}, text, folder.manifest.vault_key, {"alice", kPass}});
  if (!written) {
    throw std::runtime_error(written.error().message());
  }
  if (folder.manifest.projects.empty() || folder.manifest.projects.back().name != project) {
    folder.manifest.projects.push_back({project, {}, models::now_utc()});
  }
  folder.manifest.projects.back().environments.push_back(
      {environment, entry.flattened.size(), entry.stored_at, entry.updated_at});
}

json document_of(int properties, int seed) {
  json doc = json::object();
  for (int i = 0; i < properties; ++i) {
    doc["section" + std::to_string(i % 10)]["key" + std::to_string(i)] =
        "value " + std::to_string(seed * 1000 + i);
  }
  return doc;
}

void BM_BareDerivation(benchmark::State& state) {
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    bare_derivation();
  }
  report_against_derivations(state, 1, derivation);
}
BENCHMARK(BM_BareDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadManifest(benchmark::State& state) {
  VaultFolder folder(false);
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    auto manifest = folder.vault.load_manifest("alice", kPass);
    if (!manifest) state.SkipWithError(manifest.error().message().c_str());
    benchmark::DoNotOptimize(manifest);
  }
  report_against_derivations(state, 1, derivation);
}
BENCHMARK(BM_LoadManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveManifest(benchmark::State& state) {
  VaultFolder folder(false);
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    auto saved = folder.vault.save_manifest(folder.manifest, {"alice", kPass});
    if (!saved) state.SkipWithError(saved.error().message().c_str());
  }
  report_against_derivations(state, 1, derivation);
}
BENCHMARK(BM_SaveManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreSharedKey(benchmark::State& state) {
  VaultFolder folder(false);
  const json document = document_of(100, 1);
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    auto stored =
        folder.vault.store_config({"Shop", "production"}, document, folder.manifest, {"alice", kPass});
    if (!stored) state.SkipWithError(stored.error().message().c_str());
  }
  report_against_derivations(state, 1, derivation);
}
BENCHMARK(BM_StoreSharedKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-file write that every save adds to its derivation: temporary file, flush, rename and
// folder flush, for a manifest-sized text.
void BM_AtomicWriteManifestSize(benchmark::State& state) {
  VaultFolder folder(false);
  vault::PosixFileSystem files;
  const std::string text(3000, 'm');
  auto held = files.lock_vault(folder.path, vault::LockMode::Exclusive);
  if (!held) {
    state.SkipWithError(held.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto written = held->write_file("copy.enc", text);
    if (!written) state.SkipWithError(written.error().message().c_str());
  }
}
BENCHMARK(BM_AtomicWriteManifestSize)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32 per-user configurations: one derivation each to open.
void BM_SearchPerUser32(benchmark::State& state) {
  VaultFolder folder(true);
  for (int i = 0; i < 32; ++i) {
    add_config(folder, "Shop", "env" + std::to_string(i), document_of(20, i));
  }
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    auto hits = folder.vault.search_property("key1", folder.manifest, {"alice", kPass});
    if (!hits || hits->size() != std::size_t{32} * 11) state.SkipWithError("search missed configurations");
    benchmark::DoNotOptimize(hits);
  }
  report_against_derivations(state, 32, derivation);
}
BENCHMARK(BM_SearchPerUser32)->Unit(benchmark::kMillisecond)->UseRealTime();

// A member whose copy lists none of a vault's 200 configurations of 1,000 properties each: unlock
// opens their copy (one derivation) and lists every configuration from the folder.
struct ListedVault {
  VaultFolder folder{false};
  ListedVault() {
    for (int i = 0; i < 200; ++i) {
      add_config(folder, "Project" + std::to_string(i / 4), "env" + std::to_string(i % 4),
                 document_of(1000, i));
    }
  }
  bool lists_all(const commands::UnlockResponse& reply) const {
    std::size_t configurations = 0;
    for (const auto& project : reply.projects) {
      for (const auto& environment : project.environments) {
        if (environment.property_count != 1000) return false;
        ++configurations;
      }
    }
    return configurations == 200;
  }
};

void BM_UnlockListing200x1000(benchmark::State& state) {
  ListedVault vault;
  const double derivation = derivation_seconds();
  for (auto _ : state) {
    commands::AppState app;
    auto unlocked = commands::unlock_vault(app, vault.folder.vault.path(), "alice", kPass);
    if (!unlocked || !vault.lists_all(*unlocked))
      state.SkipWithError("unlock did not list every configuration");
  }
  report_against_derivations(state, 1, derivation);
}
BENCHMARK(BM_UnlockListing200x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A refresh when nothing in the folder changed since the last look: no configuration file is opened.
void BM_GetSessionUnchanged200x1000(benchmark::State& state) {
  ListedVault vault;
  commands::AppState app;
  if (!commands::unlock_vault(app, vault.folder.vault.path(), "alice", kPass))
    state.SkipWithError("unlock failed");
  for (auto _ : state) {
    auto session = commands::get_session(app);
    if (!session || !vault.lists_all(*session))
      state.SkipWithError("get_session did not list every configuration");
  }
}
BENCHMARK(BM_GetSessionUnchanged200x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Re-sealing 32 per-user configurations for a new user: two derivations each, plus the two copies.
void BM_AddUserPerUser32(benchmark::State& state) {
  VaultFolder folder(true);
  for (int i = 0; i < 32; ++i) {
    add_config(folder, "Shop", "env" + std::to_string(i), document_of(20, i));
  }
  // A change works on the index its copy holds: write it, and open it as a session would.
  if (!folder.vault.save_manifest(folder.manifest, {"alice", kPass})) state.SkipWithError("save failed");
  folder.manifest = folder.vault.load_manifest("alice", kPass).value();
  const double derivation = derivation_seconds();
  int added_users = 0;
  for (auto _ : state) {
    const std::string name = "bob" + std::to_string(++added_users);
    auto added =
        folder.vault.add_user(name, models::Role::Viewer, "bob pass", folder.manifest, {"alice", kPass});
    if (!added) state.SkipWithError(added.error().message().c_str());
  }
  report_against_derivations(state, 2 * 32 + 2, derivation);
}
BENCHMARK(BM_AddUserPerUser32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 1,000 shared-key configurations of 100 properties each: no derivation at all.
void BM_SearchShared1000x100(benchmark::State& state) {
  VaultFolder folder(false);
  for (int i = 0; i < 1000; ++i) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::to_string here.
    std::string project = "P";
    project += std::to_string(i / 10);
    std::string environment = "env";
    environment += std::to_string(i % 10);
    add_config(folder, project, environment, document_of(100, i));
  }
  for (auto _ : state) {
    auto hits = folder.vault.search_property("KEY9", folder.manifest, {"alice", kPass});
    if (!hits || hits->size() != std::size_t{1000} * 11) state.SkipWithError("search missed configurations");
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SearchShared1000x100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
