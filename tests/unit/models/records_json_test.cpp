/*
 * Checks the manifest record readers and writers. write_pretty and write_compact must produce
 * exact texts for VaultManifest, User and ProjectMeta, and read_vault_manifest must read them back
 * equal. The reader accepts each record either as an object with named fields or as an array in
 * field order, and skips unknown keys. It refuses duplicates, missing fields, wrong types, wrong
 * array lengths, trailing text and deep nesting, each with a fixed message and position. Users and
 * environments are tested inside manifest texts built by the shared helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "models/json_io.hpp"
#include "unit/models/models_test_support.hpp"

using namespace std::chrono_literals;

namespace tavrenok::models {
namespace {

using testing::environment_with_count;
using testing::kUserJson;
using testing::manifest_with_environment;
using testing::manifest_with_users;

// A UTC time on one fixed day at the given hour plus an optional offset, so the samples can carry
// millisecond, microsecond and nanosecond fractions.
Timestamp at(int hour, std::chrono::nanoseconds past = 0ns) {
  return Timestamp{std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours{hour}} +
         past;
}

User sample_user() {
  User user;
  user.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  user.username = "alice";
  user.role = Role::Admin;
  user.created_at = at(5, 30min + 120ms);
  user.passphrase_fingerprint = "q87dNxBJlZCngm1GASG8dC==";
  return user;
}

// The sample covers each writer case: fractions of three, six and nine digits, whole seconds, the
// largest unsigned property count, a user with and a user without assignments, and a project with
// no environments.
VaultManifest sample_manifest() {
  VaultManifest manifest;
  manifest.version = "1.0.0";
  manifest.created_at = at(5, 30min);
  manifest.users.push_back(sample_user());
  User bob = sample_user();
  bob.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  bob.username = "bob";
  bob.role = Role::Developer;
  bob.created_at = at(6, 123456789ns);
  bob.assigned_projects = {"shop"};
  bob.assigned_environments = {"dev", "uat"};
  manifest.users.push_back(bob);
  ProjectMeta shop;
  shop.name = "Shop";
  shop.created_at = at(7);
  shop.environments.push_back({"Production", 18446744073709551615u, at(7), at(8, 123456us)});
  manifest.projects.push_back(shop);
  manifest.projects.push_back({"empty", {}, at(9)});
  manifest.vault_key = "Zm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyMTI=";
  return manifest;
}

// Two-space indent and fields in declaration order. Fractions are written in groups of three
// digits, so 120 ms is ".120" and 123456 us is ".123456", while whole seconds carry no fraction.
// Empty lists stay "[]" on one line.
constexpr std::string_view kSamplePretty = R"({
  "version": "1.0.0",
  "created_at": "2026-12-15T05:30:00Z",
  "users": [
    {
      "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
      "username": "alice",
      "role": "admin",
      "created_at": "2026-12-15T05:30:00.120Z",
      "passphrase_fingerprint": "q87dNxBJlZCngm1GASG8dC==",
      "assigned_projects": [],
      "assigned_environments": []
    },
    {
      "id": "7c9e6679-7425-40de-944b-e07fc1f90ae7",
      "username": "bob",
      "role": "developer",
      "created_at": "2026-12-15T06:00:00.123456789Z",
      "passphrase_fingerprint": "q87dNxBJlZCngm1GASG8dC==",
      "assigned_projects": [
        "shop"
      ],
      "assigned_environments": [
        "dev",
        "uat"
      ]
    }
  ],
  "projects": [
    {
      "name": "Shop",
      "environments": [
        {
          "name": "Production",
          "property_count": 18446744073709551615,
          "stored_at": "2026-12-15T07:00:00Z",
          "updated_at": "2026-12-15T08:00:00.123456Z"
        }
      ],
      "created_at": "2026-12-15T07:00:00Z"
    },
    {
      "name": "empty",
      "environments": [],
      "created_at": "2026-12-15T09:00:00Z"
    }
  ],
  "vault_key": "Zm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyMTI="
})";

TEST(RecordWriters, ManifestPrettyForm) { EXPECT_EQ(write_pretty(sample_manifest()), kSamplePretty); }

// A default manifest has no users or projects and an empty vault key, yet every key is still
// written.
TEST(RecordWriters, EmptyManifestWritesEmptyListsAndEmptyVaultKey) {
  VaultManifest manifest;
  manifest.version = "1.0.0";
  manifest.created_at = at(5);
  EXPECT_EQ(write_pretty(manifest), R"({
  "version": "1.0.0",
  "created_at": "2026-12-15T05:00:00Z",
  "users": [],
  "projects": [],
  "vault_key": ""
})");
}

TEST(RecordWriters, UserCompactForm) { EXPECT_EQ(write_compact(sample_user()), kUserJson); }

TEST(RecordWriters, ProjectCompactForm) {
  EXPECT_EQ(write_compact(sample_manifest().projects[0]),
            R"({"name":"Shop","environments":[{"name":"Production","property_count":18446744073709551615,)"
            R"("stored_at":"2026-12-15T07:00:00Z","updated_at":"2026-12-15T08:00:00.123456Z"}],)"
            R"("created_at":"2026-12-15T07:00:00Z"})");
}

TEST(RecordWriters, CompactAndPrettyUserHoldTheSameKeysInTheSameOrder) {
  const VaultManifest manifest = sample_manifest();
  // ordered_json keeps keys in the order written, so comparing items also compares the key order
  // of the two writers.
  const auto pretty = nlohmann::ordered_json::parse(write_pretty(manifest))["users"][0];
  const auto compact = nlohmann::ordered_json::parse(write_compact(manifest.users[0]));
  EXPECT_EQ(pretty, compact);
  std::vector<std::string> pretty_keys, compact_keys;
  for (const auto& [key, value] : pretty.items()) pretty_keys.push_back(key);
  for (const auto& [key, value] : compact.items()) compact_keys.push_back(key);
  EXPECT_EQ(pretty_keys, compact_keys);
  EXPECT_EQ(pretty_keys.size(), 7u);
}

TEST(RecordWriters, TextsEscapeOnlyQuoteBackslashAndControlCharacters) {
  User user = sample_user();
  // The username mixes every escaping case; the expected text follows the same rule as
  // json_string.
  user.username = "a\"b\\c/d\x01\x1f\x7f\b\t\n\f\r\xC3\xA9";
  const std::string written = write_compact(user);
  EXPECT_NE(written.find(R"("username":"a\"b\\c/d\u0001\u001f)"
                         "\x7f"
                         R"(\b\t\n\f\r)"
                         "\xC3\xA9\""),
            std::string::npos)
      << written;
  VaultManifest manifest;
  manifest.users.push_back(user);
  manifest.vault_key = "k\"\\\x02\n\xC3\xA9";
  const std::string pretty = write_pretty(manifest);
  EXPECT_EQ(pretty.substr(pretty.find("\"vault_key\"")), "\"vault_key\": \"k\\\"\\\\\\u0002\\n\xC3\xA9\"\n}");
  // Reading the pretty text back confirms that the escaped forms decode to the original bytes.
  auto back = read_vault_manifest(pretty);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->users[0].username, user.username);
  EXPECT_EQ(back->vault_key, manifest.vault_key);
}

TEST(RecordReaders, ManifestRoundTrip) {
  auto back = read_vault_manifest(write_pretty(sample_manifest()));
  ASSERT_TRUE(back) << back.error().located();
  EXPECT_EQ(*back, sample_manifest());
}

TEST(RecordReaders, ManifestWithoutVaultKeyIsPerUser) {
  const std::string text =
      R"({"version":"1.0.0","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[]})";
  // An absent vault key reads as the empty string and is then written as "vault_key": "", so the
  // key appears after a round trip.
  auto manifest = read_vault_manifest(text);
  ASSERT_TRUE(manifest) << manifest.error().located();
  EXPECT_EQ(manifest->vault_key, "");
  EXPECT_NE(write_pretty(*manifest).find(R"("vault_key": "")"), std::string::npos);
}

// The members counter is a key that older programs neither wrote nor read: a copy without it reads
// as 0, a copy with 0 is written without it, and the vault key stays the last key written.
TEST(RecordReaders, TheMembersCounterIsAnAddedKey) {
  auto manifest = sample_manifest();
  EXPECT_EQ(write_pretty(manifest).find("members_counter"), std::string::npos);
  manifest.members_counter = 42;
  const std::string pretty = write_pretty(manifest);
  EXPECT_NE(pretty.find("  \"members_counter\": 42,\n  \"vault_key\": \""), std::string::npos) << pretty;
  auto back = read_vault_manifest(pretty);
  ASSERT_TRUE(back) << back.error().located();
  EXPECT_EQ(*back, manifest);
  auto without = read_vault_manifest(kSamplePretty);
  ASSERT_TRUE(without) << without.error().located();
  EXPECT_EQ(without->members_counter, 0u);
  // The array form holds the fields of before, and no more.
  auto six = read_vault_manifest(R"(["1.0.0","2026-12-15T05:30:00Z",[],[],"a2V5",3])");
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().message, "trailing characters");
  const std::string base =
      R"("version":"1.0.0","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[])";
  // A negative counter is refused with the same u64 message as a negative property count.
  auto negative = read_vault_manifest("{" + base + R"(,"members_counter":-1})");
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message, "invalid value: integer `-1`, expected u64");
}

TEST(RecordReaders, ArrayForms) {
  // The array lists the seven user fields in the order the object form writes them.
  const std::string user_array = R"(["0f8fad5b-d9cb-469f-a165-70867728950e","alice","admin",)"
                                 R"("2026-12-15T05:30:00.120Z","q83vEjRWeJCrze8SNFZ4kA==",[],[]])";
  auto from_array = read_vault_manifest(manifest_with_users(user_array));
  ASSERT_TRUE(from_array) << from_array.error().located();
  EXPECT_EQ(from_array->users.at(0), sample_user());

  // A four-element manifest array leaves the vault key empty, as the object form does when the key
  // is absent.
  auto four = read_vault_manifest(R"(["1.0.0","2026-12-15T05:30:00Z",[],[]])");
  ASSERT_TRUE(four) << four.error().located();
  EXPECT_EQ(four->vault_key, "");
  EXPECT_EQ(four->created_at, at(5, 30min));

  auto five = read_vault_manifest(R"(["1.0.0","2026-12-15T05:30:00Z",[],[],"a2V5"])");
  ASSERT_TRUE(five) << five.error().located();
  EXPECT_EQ(five->vault_key, "a2V5");

  auto environment = read_vault_manifest(
      manifest_with_environment(R"(["dev",3,"2026-12-15T05:30:00Z","2026-12-15T06:30:00Z"])"));
  ASSERT_TRUE(environment) << environment.error().located();
  EXPECT_EQ(environment->projects.at(0).environments.at(0),
            (EnvironmentMeta{"dev", 3, at(5, 30min), at(6, 30min)}));
}

TEST(RecordReaders, UnknownKeysAreSkippedAndDropped) {
  std::string user(kUserJson);
  // "ID" differs from "id" only by case, so it is an unknown key rather than a duplicate. Both
  // inserted keys vanish when the user is written back.
  user.insert(1, R"("nickname":{"deep":[1,{"x":null}]},"ID":"upper",)");
  auto manifest = read_vault_manifest(manifest_with_users(user));
  ASSERT_TRUE(manifest) << manifest.error().located();
  EXPECT_EQ(write_compact(manifest->users.at(0)), kUserJson);
}

TEST(RecordReaders, KeysAreDecodedBeforeTheyAreCompared) {
  std::string user(kUserJson);
  // The escaped key must match the id field once decoded; comparing the raw text would report id
  // as missing.
  user.replace(user.find(R"("id")"), 4, R"("\u0069d")");
  auto manifest = read_vault_manifest(manifest_with_users(user));
  ASSERT_TRUE(manifest) << manifest.error().located();
  EXPECT_EQ(manifest->users.at(0), sample_user());
}

struct ErrorCase {
  std::string text;
  std::string message;
};

void expect_manifest_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    auto manifest = read_vault_manifest(c.text);
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_EQ(manifest.error().message, c.message) << c.text;
  }
}

// Replaces the first occurrence of from in the sample user and wraps the result in a manifest;
// from must occur in kUserJson.
std::string user_with(std::string_view from, std::string_view to) {
  std::string user(kUserJson);
  user.replace(user.find(from), from.size(), to);
  return manifest_with_users(user);
}

TEST(RecordReaders, UserErrors) {
  const std::string seven = R"("0f8fad5b-d9cb-469f-a165-70867728950e","alice","admin",)"
                            R"("2026-12-15T05:30:00.120Z","q83vEjRWeJCrze8SNFZ4kA==",[],[])";
  const std::string six = R"("0f8fad5b-d9cb-469f-a165-70867728950e","alice","admin",)"
                          R"("2026-12-15T05:30:00.120Z","q83vEjRWeJCrze8SNFZ4kA==",[])";
  // When several fields are missing, only the first in field order is named. The third case drops
  // id, username and role and puts username back, yet the message names id; an empty object fails
  // on id for the same reason. Array forms report their length against seven, and an eighth
  // element is trailing text. A date without a time fails as input that ends too early.
  expect_manifest_errors({
      {user_with(R"("username":"alice")", R"("username":"alice","username":"alice")"),
       "duplicate field `username`"},
      {user_with(R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e",)", ""), "missing field `id`"},
      {user_with(R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"alice","role":"admin",)",
                 R"("username":"alice",)"),
       "missing field `id`"},
      {user_with(R"(,"assigned_environments":[])", ""), "missing field `assigned_environments`"},
      {manifest_with_users("{}"), "missing field `id`"},
      {manifest_with_users("[" + six + "]"), "invalid length 6, expected struct User with 7 elements"},
      {manifest_with_users("[]"), "invalid length 0, expected struct User with 7 elements"},
      {manifest_with_users("[" + seven + ",null]"), "trailing characters"},
      {manifest_with_users(R"("x")"), "invalid type: string \"x\", expected struct User"},
      {manifest_with_users("null"), "invalid type: null, expected struct User"},
      {manifest_with_users("7"), "invalid type: integer `7`, expected struct User"},
      {manifest_with_users("true"), "invalid type: boolean `true`, expected struct User"},
      {user_with(R"("username":"alice")", R"("username":null)"), "invalid type: null, expected a string"},
      {user_with(R"("username":"alice")", R"("username":5)"), "invalid type: integer `5`, expected a string"},
      {user_with(R"("username":"alice")", R"("username":["alice"])"),
       "invalid type: sequence, expected a string"},
      {user_with(R"("assigned_projects":[])", R"("assigned_projects":["a",1])"),
       "invalid type: integer `1`, expected a string"},
      {user_with(R"("assigned_projects":[])", R"("assigned_projects":"a")"),
       "invalid type: string \"a\", expected a sequence"},
      {user_with(R"("created_at":"2026-12-15T05:30:00.120Z")", R"("created_at":1765776600)"),
       "invalid type: integer `1765776600`, expected an RFC 3339 formatted date and time string"},
      {user_with(R"("created_at":"2026-12-15T05:30:00.120Z")", R"("created_at":null)"),
       "invalid type: null, expected an RFC 3339 formatted date and time string"},
      {user_with(R"("created_at":"2026-12-15T05:30:00.120Z")", R"("created_at":"2026-12-15")"),
       "premature end of input"},
      {user_with(R"("id":)", R"("id":"x","id":)"), "duplicate field `id`"},
  });
}

TEST(RecordReaders, ManifestErrors) {
  const std::string base =
      R"("version":"1.0.0","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[])";
  // A second "users" key is reported as a duplicate before its value is looked at, even when that
  // value is an object. Without the earlier key, the object gives a type error instead. A
  // three-element array is told five elements, although four are accepted. In the project case
  // created_at is missing too, but environments comes first in field order.
  expect_manifest_errors({
      {"{" + base + R"(,"vault_key":null})", "invalid type: null, expected a string"},
      {"{" + base + R"(,"vault_key":"a","vault_key":"a"})", "duplicate field `vault_key`"},
      {R"({"created_at":"2026-12-15T05:30:00Z","users":[],"projects":[]})", "missing field `version`"},
      {R"(["1.0.0","2026-12-15T05:30:00Z",[]])",
       "invalid length 3, expected struct VaultManifest with 5 elements"},
      {R"(["1.0.0","2026-12-15T05:30:00Z",[],[],"",""])", "trailing characters"},
      {R"("manifest")", "invalid type: string \"manifest\", expected struct VaultManifest"},
      {"{" + base + R"(,"users":[]})", "duplicate field `users`"},
      {"{" + base + R"(,"users":{}})", "duplicate field `users`"},
      {R"({"version":"1.0.0","users":{}})", "invalid type: map, expected a sequence"},
      {manifest_with_environment("5"), "invalid type: integer `5`, expected struct EnvironmentMeta"},
      {manifest_with_environment(R"(["dev",1])"),
       "invalid length 2, expected struct EnvironmentMeta with 4 elements"},
      {R"({"version":"1","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[{"name":"p"}]})",
       "missing field `environments`"},
      {R"({"version":"1","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[[]]})",
       "invalid length 0, expected struct ProjectMeta with 3 elements"},
      {R"({"version":"1","created_at":"2026-12-15T05:30:00Z","users":[],"projects":["p"]})",
       "invalid type: string \"p\", expected struct ProjectMeta"},
  });
}

TEST(RecordReaders, PropertyCount) {
  struct Case {
    const char* count;
    std::uint64_t value;
    const char* message;  // null when the count reads
  };
  // Only JSON integers from 0 to 2^64 - 1 read. Negative integers give an invalid value. Any
  // number the parser holds as floating-point gives an invalid type, including 10.0, 1e3, -0 and
  // integers beyond 64 bits. It is printed in shortest form with ".0" added to whole values, so
  // 1e3 becomes 1000.0.
  const Case cases[] = {
      {"10", 10, nullptr},
      {"0", 0, nullptr},
      {"18446744073709551615", 18446744073709551615u, nullptr},
      {"-1", 0, "invalid value: integer `-1`, expected u64"},
      {"-9223372036854775808", 0, "invalid value: integer `-9223372036854775808`, expected u64"},
      {"1.5", 0, "invalid type: floating point `1.5`, expected u64"},
      {"1e3", 0, "invalid type: floating point `1000.0`, expected u64"},
      {"10.0", 0, "invalid type: floating point `10.0`, expected u64"},
      {"-0", 0, "invalid type: floating point `-0.0`, expected u64"},
      {"18446744073709551616", 0, "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"-9223372036854775809", 0, "invalid type: floating point `-9.223372036854776e+18`, expected u64"},
      {"\"10\"", 0, "invalid type: string \"10\", expected u64"},
      {"null", 0, "invalid type: null, expected u64"},
  };
  for (const Case& c : cases) {
    auto manifest = read_vault_manifest(manifest_with_environment(environment_with_count(c.count)));
    if (c.message == nullptr) {
      ASSERT_TRUE(manifest) << c.count << ": " << manifest.error().located();
      EXPECT_EQ(manifest->projects.at(0).environments.at(0).property_count, c.value);
    } else {
      ASSERT_FALSE(manifest) << c.count;
      EXPECT_EQ(manifest.error().message, c.message);
    }
  }
}

TEST(RecordReaders, OffsetTimestampIsWrittenBackInUtc) {
  // The reader accepts a space between date and time and a +05:30 offset. 15:00:00.5 at +05:30 is
  // 09:30:00.5 UTC, written with the fraction padded to three digits.
  auto manifest = read_vault_manifest(
      R"({"version":"1.0.0","created_at":"2026-12-15 15:00:00.5 +05:30","users":[],"projects":[]})");
  ASSERT_TRUE(manifest) << manifest.error().located();
  EXPECT_NE(write_pretty(*manifest).find(R"("created_at": "2026-12-15T09:30:00.500Z")"), std::string::npos);
}

TEST(RecordReaders, WholeTextMustBeOneRecord) {
  const std::string text = write_pretty(sample_manifest());
  EXPECT_TRUE(read_vault_manifest(" \n" + text + "\n\t "));
  auto trailing = read_vault_manifest(text + " {}");
  ASSERT_FALSE(trailing);
  // The pretty text ends without a newline, so the trailing {} sits on its last line, one more
  // than its count of line breaks.
  EXPECT_EQ(trailing.error().line, 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_FALSE(read_vault_manifest(""));
}

TEST(RecordReaders, ErrorsCarryTheirPosition) {
  std::string text = write_pretty(sample_manifest());
  text.replace(text.find(R"("username": "bob")"), 17, R"("username": 42)");
  auto manifest = read_vault_manifest(text);
  ASSERT_FALSE(manifest);
  // 42 stands on line 16 after six blanks and "\"username\": "; the reader had also read the comma.
  EXPECT_EQ(manifest.error().located(), "invalid type: integer `42`, expected a string at line 16 column 21");

  // The column is 10, the closing quote of the repeated key, so a duplicate is reported as soon as
  // its key is read, before its value.
  auto duplicate = read_vault_manifest("{\"version\":\"1\",\n \"version\":\"1\"}");
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().located(), "duplicate field `version` at line 2 column 10");

  // A missing field is reported at the closing brace, where the reader knows the object is
  // complete.
  auto missing = read_vault_manifest("{\n}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().located(), "missing field `version` at line 2 column 1");
}

TEST(RecordReaders, ManifestNestingLimit) {
  // The manifest's own brace is the first level.
  const auto with_unknown_depth = [](std::size_t depth) {
    return R"({"version":"1","created_at":"2026-12-15T05:30:00Z","users":[],"projects":[],"x":)" +
           std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // With the outer brace counted, kMaxJsonDepth - 1 inner arrays reach the limit exactly and one
  // more exceeds it.
  EXPECT_TRUE(read_vault_manifest(with_unknown_depth(kMaxJsonDepth - 1)));
  auto too_deep = read_vault_manifest(with_unknown_depth(kMaxJsonDepth));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
}

TEST(RecordReaders, SyntaxErrorsInsideSkippedValuesStillFail) {
  std::string user(kUserJson);
  // Unknown values are still read in full, so a syntax fault inside one fails the whole manifest
  // instead of being stepped over.
  user.insert(1, R"("extra":[1,,2],)");
  auto manifest = read_vault_manifest(manifest_with_users(user));
  ASSERT_FALSE(manifest);
  EXPECT_NE(manifest.error().message.find("syntax error"), std::string::npos) << manifest.error().message;
}

}  // namespace
}  // namespace tavrenok::models
