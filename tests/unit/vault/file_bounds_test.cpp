// Junk beside a vault's own files: a file larger than the program writes of its kind is never
// read, and one that did not open is read again only once it has changed.

#include "vault/file_bounds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/timestamp.hpp"
#include "unit/vault/vault_test_support.hpp"
#include "vault/file_changes.hpp"
#include "vault/members_record.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using testing_support::TempFolder;
namespace fs = std::filesystem;

const Actor kAlice{"alice", kAdminPass};
constexpr std::size_t kMiB = std::size_t{1} << 20;

const std::string kConfigCopy = "config.sync-conflict-20261216-030540-HICI6EZ.enc";
const std::string kMembersCopy = "members.sync-conflict-20261216-030540-HICI6EZ.enc";

// The real file system, counting the reads of each file by its own name, in whatever folder.
class CountingFileSystem : public testing::WrappedFileSystem {
 public:
  Result<std::string, VaultError> read_file(const HeldVault& vault, const std::string& name) const override {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      ++reads_[fs::path(name).filename().string()];
    }
    return WrappedFileSystem::read_file(vault, name);
  }
  int reads(const std::string& path) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = reads_.find(fs::path(path).filename().string());
    return found == reads_.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, int> reads_;
};

// A file of `size` bytes that takes no room on the disk.
void make_sparse(const fs::path& path, std::uintmax_t size) {
  testing::write_file(path.string(), "");
  fs::resize_file(path, size);
}

class FileBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"v", 1}}, manifest_, kAlice));
    older_ = testing::read_file(prod() + "/config.enc");
    ASSERT_TRUE(vault_.store_config({"App", "prod"}, json{{"v", 2}}, manifest_, kAlice));
  }
  std::string prod() const { return vault_.config_dir({"App", "prod"}); }
  // Alice's session as an unlock opens it, through `files`.
  OpenManifest unlock(const Vault& through) {
    auto session = through.load_manifest("alice", kAdminPass);
    EXPECT_TRUE(session) << session.error().message();
    if (!session) return {};
    EXPECT_TRUE(through.look_at_folder(*session, kAlice));
    return std::move(*session);
  }
  std::size_t listed_versions(const Vault& through, OpenManifest& session) {
    auto listed = through.other_versions({"App", "prod"}, session, kAlice);
    EXPECT_TRUE(listed) << listed.error().message();
    return listed ? listed->size() : 0;
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
  std::string older_;  // App / prod as first stored: a real other version
};

TEST_F(FileBoundsTest, AFileLargerThanTheProgramWritesIsNeverReadBesideAConfigurationOrTheRecord) {
  // A real other version, and a members copy of normal size that holds a removal the record lacks.
  ASSERT_TRUE(vault_.add_user("carl", models::Role::Viewer, "carl pass", manifest_, kAlice));
  ASSERT_TRUE(vault_.add_user("bob", models::Role::Viewer, "bob pass", manifest_, kAlice));
  const std::string record = vault_.vault_dir() + "/members.enc";
  const std::string with_bob = testing::read_file(record);
  ASSERT_TRUE(vault_.remove_user("bob", manifest_, kAlice));
  testing::write_file(vault_.vault_dir() + "/members.sync-conflict-20261215-101010-REALONE.enc",
                      testing::read_file(record));
  testing::write_file(record, with_bob);
  testing::write_file(prod() + "/config (conflicted copy 2026-12-16 101010).enc", older_);
  // 255 MiB each, under the names a sync tool gives its conflict copies.
  const std::string junk_config = prod() + "/" + kConfigCopy;
  const std::string junk_members = vault_.vault_dir() + "/" + kMembersCopy;
  make_sparse(junk_config, 255 * kMiB);
  make_sparse(junk_members, 255 * kMiB);

  CountingFileSystem files;
  const Vault through(vault_.path(), files);
  OpenManifest session = unlock(through);
  EXPECT_EQ(through.count_other_versions({"App", "prod"}, session, kAlice), 1u);
  EXPECT_EQ(listed_versions(through, session), 1u);
  auto shown = through.get_config({"App", "prod"}, session, kAlice);
  ASSERT_TRUE(shown) << shown.error().message();
  EXPECT_EQ(shown->data, (json{{"v", 2}}));
  ASSERT_TRUE(through.look_at_members(session));
  const auto listed = [&session] {
    std::vector<std::string> names;
    for (const auto& user : session.users) names.push_back(user.username);
    return names;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"alice", "carl"}));
  // A change reads the record and its copies.
  ASSERT_TRUE(through.replace_config({"App", "prod"}, json{{"v", 3}}, session, kAlice));
  EXPECT_EQ(listed_versions(through, session), 1u);
  // A rename seals the project's versions again under the new name.
  ASSERT_TRUE(through.rename_project("App", "Shop", session, kAlice));

  EXPECT_EQ(files.reads(junk_config), 0);
  EXPECT_EQ(files.reads(junk_members), 0);
  // Neither was taken away: they are not the program's to remove.
  EXPECT_EQ(fs::file_size(vault_.config_dir({"Shop", "prod"}) + "/" + kConfigCopy), 255 * kMiB);
  EXPECT_EQ(fs::file_size(junk_members), 255 * kMiB);
  auto moved = through.other_versions({"Shop", "prod"}, session, kAlice);
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_EQ(moved->size(), 1u);
}

TEST_F(FileBoundsTest, AFileBesideThatDoesNotOpenIsReadAgainOnlyOnceItHasChanged) {
  const std::string junk_config = prod() + "/" + kConfigCopy;
  const std::string junk_members = vault_.vault_dir() + "/" + kMembersCopy;
  testing::write_file(junk_config, "not sealed");
  testing::write_file(junk_members, "not sealed either");

  CountingFileSystem files;
  const Vault through(vault_.path(), files);
  OpenManifest session = unlock(through);
  const auto reads = [&] { return std::pair{files.reads(junk_config), files.reads(junk_members)}; };
  // The look and the versions' reader each try the copy once; unlock tries the record's.
  EXPECT_EQ(listed_versions(through, session), 0u);
  EXPECT_EQ(reads(), (std::pair{2, 1}));
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(listed_versions(through, session), 0u);
    ASSERT_TRUE(through.look_at_folder(session, kAlice));
    ASSERT_TRUE(through.look_at_members(session));
    ASSERT_TRUE(through.replace_config({"App", "prod"}, json{{"v", 10 + call}}, session, kAlice));
  }
  EXPECT_EQ(reads(), (std::pair{2, 1}));
  auto unknown = through.get_other_version({"App", "prod"}, std::string(32, '0'), session, kAlice);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), VaultErrorKind::VersionNotFound);
  EXPECT_EQ(reads(), (std::pair{2, 1}));

  // Changed, each is read again: the configuration's copy now holds a real version.
  testing::write_file(junk_config, older_);
  testing::write_file(junk_members, "still not sealed");
  EXPECT_EQ(listed_versions(through, session), 1u);
  ASSERT_TRUE(through.look_at_members(session));
  EXPECT_EQ(reads(), (std::pair{3, 2}));
  ASSERT_TRUE(through.look_at_folder(session, kAlice));
  EXPECT_EQ(through.count_other_versions({"App", "prod"}, session, kAlice), 1u);
  EXPECT_EQ(listed_versions(through, session), 1u);
  ASSERT_TRUE(through.look_at_members(session));
  EXPECT_EQ(reads(), (std::pair{5, 2}));  // a version that opens is read whenever it is listed
}

// A sealed file of `size` bytes (a multiple of 4) holding App / prod as first stored, its entry
// padded with white space after its last brace.
std::string padded_version(const std::string& sealed, const std::string& vault_key, std::size_t size) {
  const auto key = crypto::Key::from_base64(vault_key).value();
  std::string entry = crypto::decrypt_with_key(sealed, key).value();
  entry.resize(size / 4 * 3 - 28, ' ');
  std::string padded = crypto::encrypt_with_key(entry, key).value();
  EXPECT_EQ(padded.size(), size);
  return padded;
}

TEST_F(FileBoundsTest, AVersionAsLargeAsAConfigurationFileMayBeIsReadAndOneLargerIsNot) {
  const std::string copy = prod() + "/" + kConfigCopy;
  testing::write_file(copy, padded_version(older_, manifest_.vault_key, kMaxConfigFileSize));
  EXPECT_EQ(listed_versions(vault_, manifest_), 1u);

  testing::write_file(copy, padded_version(older_, manifest_.vault_key, kMaxConfigFileSize + 4));
  CountingFileSystem files;
  const Vault through(vault_.path(), files);
  OpenManifest session = unlock(through);
  EXPECT_EQ(through.count_other_versions({"App", "prod"}, session, kAlice), 0u);
  EXPECT_EQ(listed_versions(through, session), 0u);
  EXPECT_EQ(files.reads(copy), 0);
}

TEST_F(FileBoundsTest, AConfigurationLargerThanAConfigurationFileMayHoldIsRefusedAndNothingChanges) {
  const auto before = testing::tree_snapshot(vault_.path());
  // Sealed, an entry text of n bytes takes 4 * ceil((n + 28) / 3) under the vault key.
  const std::string too_large(kMaxConfigFileSize / 4 * 3, ' ');
  auto refused = vault_.write_config({{"App", "prod"}, too_large, manifest_.vault_key, kAlice});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Invalid JSON: the configuration is too large to store: sealed it takes 65 MiB, more than the "
            "64 MiB a configuration file may hold");
  EXPECT_EQ(testing::tree_snapshot(vault_.path()), before);
}

TEST_F(FileBoundsTest, AMembersRecordLargerThanItMayHoldIsNotWritten) {
  ASSERT_TRUE(vault_.add_user("carl", models::Role::Viewer, "carl pass", manifest_, kAlice));
  const auto before = testing::tree_snapshot(vault_.path());
  auto held = vault_.file_system().lock_vault(vault_.vault_dir(), LockMode::Exclusive);
  ASSERT_TRUE(held) << held.error().message();
  auto record = read_members(*held, manifest_.vault_key);
  ASSERT_TRUE(record);
  MemberEvent event{manifest_.users.back(), false, models::now_utc(), 0, {}};
  event.user.assigned_projects = {std::string(13 * kMiB, 'p')};
  record->names.insert_or_assign("carl", event);
  {
    FileChanges changes(*held);
    auto refused = write_members(changes, *record, manifest_.vault_key);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Serialization error: the members record is too large to write: sealed it takes 18 MiB, "
              "more than the 16 MiB it may hold");
  }
  EXPECT_EQ(testing::tree_snapshot(vault_.path()), before);
}

TEST(RefuseTooLargeTest, TheBoundOfEachKindIsTheLargestFileTheProgramWrites) {
  struct Case {
    WrittenKind kind;
    std::size_t size;
    std::string refusal;  // empty: written
  };
  const std::vector<Case> cases = {
      {WrittenKind::Config, 0, ""},
      {WrittenKind::Config, kMaxConfigFileSize, ""},
      {WrittenKind::Config, kMaxConfigFileSize + 1,
       "Invalid JSON: the configuration is too large to store: sealed it takes 65 MiB, more than the 64 MiB "
       "a configuration file may hold"},
      {WrittenKind::Members, kMaxMembersFileSize, ""},
      {WrittenKind::Members, kMaxMembersFileSize + 1,
       "Serialization error: the members record is too large to write: sealed it takes 17 MiB, more than "
       "the 16 MiB it may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto refused = refuse_too_large(c.kind, c.size);
    EXPECT_EQ(refused ? refused->message() : "", c.refusal);
  }
  EXPECT_LT(kMaxConfigFileSize, kMaxVaultFileSize / 2);
  EXPECT_LT(kMaxMembersFileSize, kMaxConfigFileSize);
}

}  // namespace
}  // namespace tavrenok::vault
