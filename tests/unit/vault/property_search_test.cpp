/*
 * Exercises search_property, which looks for a text in the key paths of every configuration a user
 * may read and returns each match with its value. Nested keys are joined with ":" into paths such
 * as database:Host, matching ignores letter case, non-ASCII letters included, and values are never
 * searched. Hits come in the manifest's order of configurations, with keys in the JSON objects'
 * sorted order within each. Configurations that cannot be opened are skipped rather than failing
 * the search.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "unit/vault/vault_test_support.hpp"
#include "vault/vault.hpp"

namespace tavrenok::vault {
namespace {

using nlohmann::json;
using testing::kAdminPass;
using testing_support::TempFolder;

// Flattens hits to project/environment/key strings, so whole result lists, order included, can be
// compared at once.
std::vector<std::string> keys_of(const std::vector<SearchResult>& results) {
  std::vector<std::string> keys;
  keys.reserve(results.size());
  for (const auto& r : results) {
    keys.push_back(r.project + "/" + r.environment + "/" + r.key);
  }
  return keys;
}

class PropertySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every configuration gets the same data, so a query's hit count is a multiple of four.
    const std::pair<const char*, const char*> places[] = {
        {"Shop", "production"}, {"Shop", "UAT"}, {"Api", "dev"}, {"Api", "staging"}};
    for (auto [project, env] : places) {
      // The top-level "name" holds "host" only as a value, which a key search must not find.
      auto stored = vault_.store_config(
          {project, env},
          json{{"database", {{"Host", "db"}, {"port", 1}}}, {"cache", {{"hostname", "c"}}}, {"name", "host"}},
          manifest_, {"alice", kAdminPass});
      ASSERT_TRUE(stored) << stored.error().message();
    }
    ASSERT_TRUE(
        vault_.add_user("dev", models::Role::Developer, "dev pass", manifest_, {"alice", kAdminPass}));
  }
  std::vector<SearchResult> search(const std::string& query, const std::string& user = "alice",
                                   const std::string& pass = kAdminPass) {
    auto results = vault_.search_property(query, manifest_, {user, pass});
    // EXPECT rather than ASSERT records the failure yet lets the test go on with an empty list.
    EXPECT_TRUE(results) << results.error().message();
    return results ? *results : std::vector<SearchResult>{};
  }

  TempFolder dir_;
  Vault vault_{dir_ / "v"};
  OpenManifest manifest_ = testing::create_vault(vault_);
};

TEST_F(PropertySearchTest, MatchesKeyPathsIgnoringCaseNeverValues) {
  // Within each configuration, cache:hostname comes before database:Host, the objects' sorted key
  // order.
  const auto results = search("HOST");
  EXPECT_EQ(keys_of(results),
            (std::vector<std::string>{"Shop/production/cache:hostname", "Shop/production/database:Host",
                                      "Shop/UAT/cache:hostname", "Shop/UAT/database:Host",
                                      "Api/dev/cache:hostname", "Api/dev/database:Host",
                                      "Api/staging/cache:hostname", "Api/staging/database:Host"}));
  EXPECT_EQ(results[1].value, json("db"));
  EXPECT_EQ(keys_of(search("database:ho")).size(), 4u);
  // An empty query matches every leaf: 4 configurations times 4 leaves (database:Host,
  // database:port, cache:hostname, name) gives 16.
  EXPECT_EQ(search("").size(), 16u);
  EXPECT_TRUE(search("nothing like it").empty());
}

TEST_F(PropertySearchTest, DeveloperSeesOnlyTheirEnvironments) {
  // Of the four environments, the developer's search reaches only Shop/UAT and Api/dev.
  EXPECT_EQ(keys_of(search("port", "dev", "dev pass")),
            (std::vector<std::string>{"Shop/UAT/database:port", "Api/dev/database:port"}));
}

TEST_F(PropertySearchTest, UnreadableConfigurationsAreSkipped) {
  // One missing and one damaged file leave the other two configurations searchable.
  std::filesystem::remove(vault_.config_dir({"Shop", "production"}) + "/config.enc");
  testing::write_file(vault_.config_dir({"Api", "dev"}) + "/config.enc", "damaged");
  EXPECT_EQ(keys_of(search("port")),
            (std::vector<std::string>{"Shop/UAT/database:port", "Api/staging/database:port"}));
}

TEST_F(PropertySearchTest, NamesInHitsAreTheManifests) {
  // SHOP/uat lands on the listed Shop/UAT, and hits keep the manifest's spelling.
  ASSERT_TRUE(vault_.store_config({"SHOP", "uat"}, json{{"only", 1}}, manifest_, {"alice", kAdminPass}));
  EXPECT_EQ(keys_of(search("only")), std::vector<std::string>{"Shop/UAT/only"});
}

TEST_F(PropertySearchTest, NonAsciiLettersFoldToo) {
  ASSERT_TRUE(vault_.store_config({"Shop", "UAT"}, json{{"äpfel", {{"count", 3}}}}, manifest_,
                                  {"alice", kAdminPass}));
  const auto results = search("ÄPFEL");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].key, "äpfel:count");
  EXPECT_EQ(results[0].value, json(3));
}

TEST_F(PropertySearchTest, UnknownUser) {
  // User names match exactly: "Alice" is not alice.
  for (const char* name : {"bob", "Alice", ""}) {
    auto results = vault_.search_property("x", manifest_, {name, kAdminPass});
    ASSERT_FALSE(results);
    EXPECT_EQ(results.error().message(), std::string("User not found: ") + name);
  }
}

TEST(PropertySearchPerUserTest, EachConfigurationOpensUnderThePassphraseInManifestOrder) {
  TempFolder dir;
  const Vault vault(dir / "v");
  OpenManifest manifest = testing::create_per_user_vault(vault);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    const std::string env = "env" + std::to_string(i);
    ASSERT_TRUE(
        vault.store_config({"P", env}, json{{"k" + std::to_string(i), i}}, manifest, {"alice", kAdminPass}));
    expected.push_back("P/" + env + "/k" + std::to_string(i));
  }
  auto results = vault.search_property("K", manifest, {"alice", kAdminPass});
  ASSERT_TRUE(results);
  EXPECT_EQ(keys_of(*results), expected);
  // In the per-user form a wrong passphrase opens no configuration, so the search succeeds with no
  // hits instead of failing.
  auto wrong = vault.search_property("K", manifest, {"alice", "wrong"});
  ASSERT_TRUE(wrong);
  EXPECT_TRUE(wrong->empty());
}

TEST(SearchResultTest, CompactJsonInKeyOrder) {
  const SearchResult hit{"Shop", "UAT", "db:ports", json::array({1, "ä"})};
  // Fields come out in the struct's order, and the non-ASCII letter is written as is, not escaped.
  EXPECT_EQ(to_compact_json(hit),
            R"({"project":"Shop","environment":"UAT","key":"db:ports","value":[1,"ä"]})");
  EXPECT_EQ(to_compact_json(std::vector<SearchResult>{}), "[]");
  EXPECT_EQ(to_compact_json(std::vector<SearchResult>{hit, hit}),
            "[" + to_compact_json(hit) + "," + to_compact_json(hit) + "]");
}

}  // namespace
}  // namespace tavrenok::vault
