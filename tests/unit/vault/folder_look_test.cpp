// The project list a session makes from the vault folder.

#include "vault/folder_look.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "unit/vault/vault_test_support.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr Actor kAlice{"alice", kAdminPass};

// Seconds from a fixed base, so tests order times by small numbers; negative offsets give times
// earlier than at(0).
models::Timestamp at(int second) {
  return models::Timestamp{} + std::chrono::seconds(1'900'000'000 + second);
}

// A configuration file as found in <project folder>/<environment folder>.
FoundConfig in_folder(std::string project, std::string environment, int stored, std::uint64_t count = 1) {
  // The entry keeps the given letter case, with its count as the property count, stored at
  // `stored` and updated one second later. The folder names are then lowercased, as they are found
  // on disk.
  FoundConfig config{{}, {}, {project, environment, count, at(stored), at(stored + 1)}};
  for (auto* name : {&project, &environment}) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (auto& c : *name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  config.project_folder = project;
  config.environment_folder = environment;
  return config;
}

models::ProjectMeta known(std::string name, std::vector<std::string> environments) {
  // A project as the session already lists it: created at at(-100), each environment with count 99
  // and old times. A test can then tell values taken from the files from values kept from the
  // list.
  models::ProjectMeta project{std::move(name), {}, at(-100)};
  for (auto& environment : environments)
    project.environments.push_back({std::move(environment), 99, at(-50), at(-40)});
  return project;
}

// "Project: env(count) env(count)" for each listed project.
std::vector<std::string> shown(const std::vector<models::ProjectMeta>& projects) {
  std::vector<std::string> lines;
  for (const auto& project : projects) {
    std::string line = project.name + ":";
    for (const auto& environment : project.environments) {
      line += " " + environment.name + "(" + std::to_string(environment.property_count) + ")";
    }
    lines.push_back(line);
  }
  return lines;
}

// list_found merges the known list with what the folder holds. Known projects and environments
// keep their order but take counts from the files, and ones not found are dropped. New ones follow
// in store-time order, after all known ones. So Web's qa, stored at 4, comes before uat at 5, and
// Zed, stored at 0, still comes after the known Web.
TEST(ListFoundTest, KnownOrderStaysGoneOnesGoNewOnesFollowByStoredAt) {
  struct Case {
    const char* what;
    std::vector<models::ProjectMeta> known;
    std::vector<FoundConfig> found;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"nothing known",
       {},
       {in_folder("Web", "prod", 3, 2), in_folder("Api", "dev", 1), in_folder("Web", "dev", 2)},
       {"Api: dev(1)", "Web: dev(1) prod(2)"}},
      {"known order kept, counts from the files",
       {known("Web", {"prod", "dev"}), known("Api", {"dev"})},
       {in_folder("Api", "dev", 1, 7), in_folder("Web", "dev", 2, 5), in_folder("Web", "prod", 3, 4)},
       {"Web: prod(4) dev(5)", "Api: dev(7)"}},
      {"gone environments and emptied projects dropped",
       {known("Web", {"prod", "dev"}), known("Api", {"dev"})},
       {in_folder("Web", "dev", 2)},
       {"Web: dev(1)"}},
      {"new environment of a known project after its known ones, new project last",
       {known("Web", {"prod"})},
       {in_folder("Zed", "x", 0), in_folder("Web", "uat", 5), in_folder("Web", "qa", 4),
        in_folder("Web", "prod", 9)},
       {"Web: prod(1) qa(1) uat(1)", "Zed: x(1)"}},
      {"a renamed project's entries keep their old name: the folder names it",
       {},
       {FoundConfig{"billing", "dev", {"Payments", "Dev", 3, at(1), at(2)}}},
       {"billing: Dev(3)"}},
      {"the known name wins over the entry's letter case",
       {known("WEB", {"PROD"})},
       {in_folder("Web", "prod", 1)},
       {"WEB: PROD(1)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(list_found(c.known, c.found)), c.listed) << c.what;
}

// A known project keeps its created_at of at(-100), while its environment takes stored_at 7 and
// updated_at 8 from the entry. The new Api project is created at its entry's store time, at(3).
TEST(ListFoundTest, TimesAreTheEntrysAndANewProjectIsCreatedWithItsFirstStore) {
  const auto listed =
      list_found({known("Web", {"prod"})}, {in_folder("Web", "prod", 7), in_folder("Api", "dev", 3)});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].created_at, at(-100));
  EXPECT_EQ(listed[0].environments[0].stored_at, at(7));
  EXPECT_EQ(listed[0].environments[0].updated_at, at(8));
  EXPECT_EQ(listed[1].created_at, at(3));
}

// The real file system, counting the configuration files it reads.
class CountingFileSystem : public testing::WrappedFileSystem {
 public:
  // Only paths with "/configs/" count, so reads of manifests and the members record are left out.
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override {
    if (vault.path_of(name).find("/configs/") != std::string::npos) ++config_reads;
    return WrappedFileSystem::read_file(vault, name);
  }
  // Mutable, so the const read_file can count.
  mutable std::atomic<int> config_reads{0};
};

// A look opens only files that are new or changed since the session last saw them. Files it has
// already seen keep their listed counts and other-version counts without being read again.
TEST(LookAtFolderTest, AnUnchangedFolderOpensNoConfigurationFileAndAChangedOneOnlyThatFile) {
  testing_support::TempFolder dir;
  Vault writer(dir / "v");
  OpenManifest manifest = testing::create_vault(writer);
  for (const char* environment : {"prod", "dev", "uat"}) {
    ASSERT_TRUE(writer.store_config({"App", environment}, json{{"k", 1}}, manifest, kAlice));
  }
  // A sync tool's copy beside dev: read once with the configurations, then counted from the look.
  const std::string dev = dir / "v/.vault/configs/app/dev";
  testing::write_file(dev + "/config (conflicted copy 2026-12-16 101010).enc",
                      testing::read_file(dev + "/config.enc"));
  CountingFileSystem files;
  Vault reader(dir / "v", files);
  auto session = reader.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  // With no projects listed, every configuration file is new to the look and must be opened.
  session->projects.clear();  // a copy that lists nothing
  ASSERT_TRUE(reader.look_at_folder(*session, kAlice));
  // Four reads: the three config.enc files and the conflicted copy beside dev.
  EXPECT_EQ(files.config_reads, 4);
  EXPECT_EQ(shown(session->projects), (std::vector<std::string>{"App: prod(1) dev(1) uat(1)"}));
  // The copy is counted as one other version of dev, and prod has none.
  EXPECT_EQ(reader.count_other_versions({"App", "dev"}, *session, kAlice), 1u);
  EXPECT_EQ(reader.count_other_versions({"App", "prod"}, *session, kAlice), 0u);

  files.config_reads = 0;
  ASSERT_TRUE(reader.look_at_folder(*session, kAlice));
  // Nothing changed, so nothing is opened, yet the count of dev's copy is still known.
  EXPECT_EQ(files.config_reads, 0);
  EXPECT_EQ(reader.count_other_versions({"App", "dev"}, *session, kAlice), 1u);

  // Three changes at once: dev is rewritten with two properties, uat's folder is removed, and
  // prod's file is replaced with text that does not open.
  ASSERT_TRUE(writer.replace_config({"App", "dev"}, json{{"k", 1}, {"l", 2}}, manifest, kAlice));
  fs::remove_all(fs::path(dir / "v") / ".vault/configs/app/uat");
  testing::write_file(dir / "v/.vault/configs/app/prod/config.enc", "not sealed");
  ASSERT_TRUE(reader.look_at_folder(*session, kAlice));
  // dev and prod; prod no longer opens and is listed damaged, with the count the list had for it
  EXPECT_EQ(files.config_reads, 2);
  // prod keeps the count of 1 the list had for it, dev takes 2 from its new entry, and uat drops
  // out.
  EXPECT_EQ(shown(session->projects), (std::vector<std::string>{"App: prod(1) dev(2)"}));
  EXPECT_TRUE(reader.is_damaged({"App", "prod"}, *session));
  EXPECT_FALSE(reader.is_damaged({"App", "dev"}, *session));
  EXPECT_EQ(reader.count_other_versions({"App", "dev"}, *session, kAlice), 1u);

  // Only the copy goes. The look reads nothing, yet dev's count of other versions falls to 0, so a
  // vanished file is noticed without opening any.
  fs::remove(dev + "/config (conflicted copy 2026-12-16 101010).enc");
  files.config_reads = 0;
  ASSERT_TRUE(reader.look_at_folder(*session, kAlice));
  EXPECT_EQ(files.config_reads, 0);
  EXPECT_EQ(reader.count_other_versions({"App", "dev"}, *session, kAlice), 0u);
}

// A tool that rewrites a file in place and sets its modification time back (rsync --inplace -t)
// leaves device, inode, size and modification time as they were; the change time tells.
TEST(LookAtFolderTest, AFileRewrittenInPlaceWithItsOldTimesIsOpenedAgain) {
  testing_support::TempFolder dir;
  models::Timestamp now = at(0);
  // Each clock call advances one second, so every store gets a later time than the one before.
  models::ScopedClock clock([&now] { return now += 1s; });
  Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  const std::string config = dir / "v/.vault/configs/app/dev/config.enc";
  // Two documents whose entries are as long as each other, so their sealed files are too.
  ASSERT_TRUE(vault.store_config({"App", "dev"}, json{{"km", {1, 22}}}, manifest, kAlice));
  const std::string one_property = testing::read_file(config);
  ASSERT_TRUE(vault.replace_config({"App", "dev"}, json{{"k", 1}, {"l", 2}}, manifest, kAlice));
  // The check confirms the two sealed files are the same size, so the rewrite below changes no
  // size.
  ASSERT_EQ(testing::read_file(config).size(), one_property.size());

  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  ASSERT_TRUE(vault.look_at_folder(*session, kAlice));
  ASSERT_EQ(shown(session->projects), (std::vector<std::string>{"App: dev(2)"}));

  struct stat before {};
  ASSERT_EQ(::stat(config.c_str(), &before), 0);
  {
    std::FILE* file = std::fopen(config.c_str(), "r+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(one_property.data(), 1, one_property.size(), file), one_property.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  // Sets access and modification times back to those taken before the rewrite.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, config.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(config.c_str(), &after), 0);
  // Inode, size and modification time all match, so only the change time differs.
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  ASSERT_TRUE(vault.look_at_folder(*session, kAlice));
  // The look opened the file again and now shows the one-property document.
  EXPECT_EQ(shown(session->projects), (std::vector<std::string>{"App: dev(1)"}));
}

// Unlock lists the folders while the key is derived, then opens from that listing: what changed in
// between is left to the next look, and nothing in between makes the look fail.
TEST(LookAtFolderTest, ALookFromAnEarlierListingLeavesChangesSinceToTheNextLook) {
  testing_support::TempFolder dir;
  Vault vault(dir / "v");
  OpenManifest manifest = testing::create_vault(vault);
  for (const char* environment : {"prod", "dev"}) {
    ASSERT_TRUE(vault.store_config({"App", environment}, json{{"k", 1}}, manifest, kAlice));
  }
  // Taken before dev's folder is removed and uat is stored.
  auto listing = vault.list_environment_folders();
  ASSERT_TRUE(listing);
  fs::remove_all(fs::path(dir / "v") / ".vault/configs/app/dev");
  ASSERT_TRUE(vault.store_config({"App", "uat"}, json{{"k", 1}}, manifest, kAlice));

  auto session = vault.load_manifest("alice", kAdminPass);
  ASSERT_TRUE(session);
  // Working from the earlier listing, the look does not fail on dev, which is listed but gone; dev
  // is dropped. uat, made after the listing, is not seen yet.
  ASSERT_TRUE(vault.look_at_folder(*session, kAlice, &*listing));
  EXPECT_EQ(shown(session->projects), (std::vector<std::string>{"App: prod(1)"}));
  // A look without a listing lists the folder afresh and now finds uat.
  ASSERT_TRUE(vault.look_at_folder(*session, kAlice));
  EXPECT_EQ(shown(session->projects), (std::vector<std::string>{"App: prod(1) uat(1)"}));
}

}  // namespace
}  // namespace tavrenok::vault
