/*
 * Checks is_sync_transfer_name against a table of names: names a sync tool uses while a file is
 * still in transfer must match, while conflict copies and near misses (a missing leading dot, a
 * wrong suffix position, upper case) must not.
 */
#include "vault/sync_transfer_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrenok::vault {
namespace {

TEST(SyncTransferNamesTest, TransferNamesBesideNamesThatAreVersions) {
  struct Case {
    std::string name;
    bool in_transfer;
  };
  // ".~" alone counts as in transfer, but "~config.enc" and ".config.enc", each lacking one of its
  // two leading characters, do not; the empty name does not either.
  const Case cases[] = {
      {".syncthing.config.enc.tmp", true},
      {".syncthing.members.enc.tmp", true},
      {"~syncthing~config.enc.tmp", true},
      {"config.enc.part", true},
      {"members.enc.part", true},
      {"config_bob.enc.!sync", true},
      {".~lock.config.enc#", true},
      {".~config.enc", true},
      // Conflict copies are versions: the sync tool leaves them for good.
      {"config.sync-conflict-20261216-101500-ABCDEFG.enc", false},
      {"config (conflicted copy 2026-12-16).enc", false},
      {"config (Alice's conflicted copy).enc", false},
      {"config_conflict-20261216.enc", false},
      // Near misses stay what they were.
      {".syncthing..tmp", false},
      {".syncthing.config.enc", false},
      {"syncthing.config.enc.tmp", false},
      {"config.enc.tmp", false},
      {"config.part.enc", false},
      {"config.enc.PART", false},
      {".~", true},
      {"~config.enc", false},
      {".config.enc", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets every case run, and the streamed name tells which ones
    // failed.
    EXPECT_EQ(is_sync_transfer_name(c.name), c.in_transfer) << c.name;
  }
}

}  // namespace
}  // namespace tavrenok::vault
