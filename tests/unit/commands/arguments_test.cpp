/*
 * Tests decode_arguments, which turns a call body into named text or boolean arguments by a
 * command's key table. The body is either JSON or raw bytes. Keys are checked in table order, and
 * the error names only the first key that fails. It says whether the key is missing, has the wrong
 * JSON type, or the body is bytes. On success the decoded arguments answer lookups by key name. A
 * name the table lacks throws std::out_of_range rather than reading as absent.
 */
#include "commands/arguments.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace tavrenok::commands {
namespace {

using base::CallBody;
using nlohmann::json;

// Plain string literals make required text keys. Their order here is the order decode_arguments
// checks them in, and so decides which key an error names.
constexpr std::array<ArgumentKey, 3> kUnlockKeys{"vaultPath", "username", "passphrase"};

struct DecodeCase {
  const char* label;
  CallBody body;
  const char* error;  // nullptr: decodes
};

class DecodeArguments : public testing::TestWithParam<DecodeCase> {};

// On success every value must equal the sent text exactly, so the padded path and the empty
// passphrase in kFull show that nothing is trimmed or dropped.
TEST_P(DecodeArguments, GivesTheFirstFailingKeyOrEveryText) {
  const auto& c = GetParam();
  auto decoded = decode_arguments("unlock_vault", kUnlockKeys, c.body);
  if (c.error == nullptr) {
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(decoded->size(), 3u);
    const auto& body = std::get<json>(c.body);
    for (std::size_t i = 0; i < kUnlockKeys.size(); ++i) {
      // The key name is turned into a std::string for the JSON lookup.
      EXPECT_EQ((*decoded)[kUnlockKeys[i].name], body[std::string(kUnlockKeys[i].name)].get<std::string>());
    }
  } else {
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

// The spaces around the path and the empty passphrase are what would change if the decoder trimmed
// or skipped empty text.
const json kFull = {{"vaultPath", " /v "}, {"username", "Alice"}, {"passphrase", ""}};

// Copies kFull and sets or adds one member, so each case differs from a valid body in exactly that
// key.
json with(const char* key, json value) {
  auto body = kFull;
  body[key] = std::move(value);
  return body;
}

// The label becomes the test name, so each one must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeArguments,
    testing::Values(
        DecodeCase{"texts_exactly_as_sent", kFull, nullptr},
        DecodeCase{"extra_members_ignored", with("other", 5), nullptr},
        DecodeCase{"bytes_payload", std::vector<std::uint8_t>{1, 2},
                   "invalid args `vaultPath` for command `unlock_vault`: command unlock_vault expected a "
                   "value for key "
                   "vaultPath but the IPC call used a bytes payload"},
        DecodeCase{
            "missing_first", json::object(),
            "invalid args `vaultPath` for command `unlock_vault`: command unlock_vault missing required key "
            "vaultPath"},
        DecodeCase{
            "body_not_an_object", json::array({"/v", "a", "b"}),
            "invalid args `vaultPath` for command `unlock_vault`: command unlock_vault missing required key "
            "vaultPath"},
        DecodeCase{
            "names_only_the_first_missing", json{{"vaultPath", "/v"}},
            "invalid args `username` for command `unlock_vault`: command unlock_vault missing required key "
            "username"},
        DecodeCase{"unsigned", with("username", 5),
                   "invalid args `username` for command `unlock_vault`: invalid type: integer `5`, expected "
                   "a string"},
        DecodeCase{
            "negative", with("username", -7),
            "invalid args `username` for command `unlock_vault`: invalid type: integer `-7`, expected a "
            "string"},
        DecodeCase{
            "null_is_not_empty_text", with("username", nullptr),
            "invalid args `username` for command `unlock_vault`: invalid type: null, expected a string"},
        DecodeCase{
            "boolean", with("passphrase", true),
            "invalid args `passphrase` for command `unlock_vault`: invalid type: boolean `true`, expected a "
            "string"},
        DecodeCase{
            "float", with("passphrase", 1.5),
            "invalid args `passphrase` for command `unlock_vault`: invalid type: floating point `1.5`, "
            "expected a string"},
        DecodeCase{
            "array", with("vaultPath", json::array({"x"})),
            "invalid args `vaultPath` for command `unlock_vault`: invalid type: sequence, expected a string"},
        DecodeCase{
            "object", with("vaultPath", json::object()),
            "invalid args `vaultPath` for command `unlock_vault`: invalid type: map, expected a string"},
        DecodeCase{
            "earlier_key_wins_over_later", json{{"username", 1}, {"passphrase", 2}},
            "invalid args `vaultPath` for command `unlock_vault`: command unlock_vault missing required key "
            "vaultPath"}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) { return std::string(param_info.param.label); });

// A handler that names a key its command does not have is a fault of the table, not of the call.
TEST(DecodeArguments, AKeyTheCommandLacksIsNoArgument) {
  // A well-formed call decodes, and the lookups below then fail only because of the names they
  // use.
  auto decoded = decode_arguments("unlock_vault", kUnlockKeys, CallBody{kFull});
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  // Names are matched exactly: "vaultpath" differs from "vaultPath" in case and is not found.
  EXPECT_THROW((void)(*decoded)["vaultpath"], std::out_of_range);
  EXPECT_THROW((void)decoded->optional_text("role"), std::out_of_range);
  EXPECT_THROW((void)decoded->flag(""), std::out_of_range);
}

TEST(DecodeArguments, CommandWithoutKeysIgnoresAnyBody) {
  for (const CallBody& body : {CallBody{json::object()}, CallBody{json(nullptr)}, CallBody{json::array()},
                               CallBody{std::vector<std::uint8_t>{0xff}}}) {
    // With an empty table nothing is read, so even a bytes payload decodes to zero arguments.
    auto decoded = decode_arguments("lock_vault", {}, body);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->size(), 0u);
  }
}

// A key the table marks optional may be left out; when sent it is held to every rule of a key.
TEST(DecodeArguments, AnOptionalKeyMayBeLeftOutButNotSentAsAnythingButText) {
  // optional_key marks a text key that may be absent. The required key before it is still checked
  // first.
  constexpr std::array<ArgumentKey, 2> keys{"project", ArgumentKey::optional_key("expectedUpdatedAt")};
  auto absent = decode_arguments("update_config_raw", keys, CallBody{json{{"project", "App"}}});
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_EQ((*absent)["project"], "App");
  EXPECT_EQ(absent->optional_text("expectedUpdatedAt"), std::nullopt);
  // optional_text also reads a required key, giving its value.
  EXPECT_EQ(absent->optional_text("project"), "App");

  auto given = decode_arguments("update_config_raw", keys,
                                CallBody{json{{"project", "App"}, {"expectedUpdatedAt", ""}}});
  ASSERT_TRUE(given.ok()) << given.error();
  // An empty text that was sent stays "", which is distinct from the nullopt of a key left out.
  EXPECT_EQ(given->optional_text("expectedUpdatedAt"), "");

  // Null is refused like any other non-text value rather than counted as absent.
  for (const json& value : {json(nullptr), json(5), json(false), json::object(), json::array()}) {
    auto refused = decode_arguments("update_config_raw", keys,
                                    CallBody{json{{"project", "App"}, {"expectedUpdatedAt", value}}});
    ASSERT_FALSE(refused.ok()) << value.dump();
    EXPECT_EQ(refused.error(),
              "invalid args `expectedUpdatedAt` for command `update_config_raw`: invalid type: " +
                  describe_json_kind(value) + ", expected a string");
  }
  // The keys before it are still required.
  EXPECT_EQ(
      decode_arguments("update_config_raw", keys, CallBody{json::object()}).error(),
      "invalid args `project` for command `update_config_raw`: command update_config_raw missing required "
      "key project");
}

// An optional boolean key left out reads as false; sent, it must be a JSON boolean.
TEST(DecodeArguments, AnOptionalBooleanKeyLeftOutIsFalse) {
  // optional_boolean_key marks a key that may be absent and must otherwise be a JSON boolean.
  constexpr std::array<ArgumentKey, 2> keys{"vaultPath", ArgumentKey::optional_boolean_key("repairMembers")};
  struct Case {
    json body;
    bool flag;
  };
  for (const auto& c : {Case{json{{"vaultPath", "/v"}}, false},
                        Case{json{{"vaultPath", "/v"}, {"repairMembers", false}}, false},
                        Case{json{{"vaultPath", "/v"}, {"repairMembers", true}}, true}}) {
    auto decoded = decode_arguments("unlock_vault", keys, CallBody{c.body});
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->flag("repairMembers"), c.flag) << c.body.dump();
  }
  // The text "true" and the integer 1 are refused; only a real boolean is taken.
  for (const json& value : {json(nullptr), json(1), json("true"), json::array()}) {
    auto refused =
        decode_arguments("unlock_vault", keys, CallBody{json{{"vaultPath", "/v"}, {"repairMembers", value}}});
    ASSERT_FALSE(refused.ok()) << value.dump();
    EXPECT_EQ(refused.error(), "invalid args `repairMembers` for command `unlock_vault`: invalid type: " +
                                   describe_json_kind(value) + ", expected a boolean");
  }
  // An empty body still fails on the required vaultPath before the optional flag is looked at.
  EXPECT_EQ(decode_arguments("unlock_vault", keys, CallBody{json::object()}).error(),
            "invalid args `vaultPath` for command `unlock_vault`: command unlock_vault missing required key "
            "vaultPath");
}

}  // namespace
}  // namespace tavrenok::commands
