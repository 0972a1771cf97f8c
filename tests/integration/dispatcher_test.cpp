// The dispatcher's own answers: names, argument decoding and reply framing, in-process and
// through the tavrenok-dispatch driver.

#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"
#include "models/json_io.hpp"

namespace tavrenok {
namespace {

using testing_support::err;

// Names must match exactly: a change of case, spaces on either side, a prefix, an empty name or a
// foreign name all give no reply at all, not an error reply.
TEST(Dispatcher, NamesMatchByteForByte) {
  commands::AppState state;
  for (const char* name :
       {"Check_vault", "check_vault ", " check_vault", "check", "CHECK_VAULT", "", "plugin:x|y"}) {
    EXPECT_FALSE(commands::dispatch(state, name, commands::CallBody{nlohmann::json::object()}).has_value())
        << name;
  }
  // The name is placed into the message unchanged, so its trailing space shows up as two spaces
  // before "not found".
  EXPECT_EQ(commands::command_not_found_json("check_vault "), R"("Command check_vault  not found")");
}

// Decoding errors name both the key and the command, while keys the command does not know, such as
// "other", are ignored.
TEST(Dispatcher, RejectsBadArgumentsBeforeTheCommandRuns) {
  testing_support::TempFolder dir;
  commands::AppState state;
  const std::string no_username =
      "invalid args `username` for command `unlock_vault`: command unlock_vault missing required key "
      "username";
  // A missing required key and a key of the wrong type get different messages. Null counts as a
  // wrong type for string and boolean keys, not as an absent key. An empty vaultPath is still
  // decoded and the check simply answers false.
  testing_support::run_steps(
      state, dir.str(),
      {
          {"check_vault", "{}",
           err("invalid args `vaultPath` for command `check_vault`: command check_vault missing required key "
               "vaultPath")},
          {"check_vault", R"({"vaultPath":"{V}","other":1})", R"({"ok":false})"},
          {"check_vault", R"({"vaultPath":""})", R"({"ok":false})"},
          {"search_configs", R"({"query":5})",
           err("invalid args `query` for command `search_configs`: invalid type: integer `5`, expected a "
               "string")},
          {"search_configs", R"({"query":null})",
           err("invalid args `query` for command `search_configs`: invalid type: null, expected a string")},
          {"unlock_vault", R"({"vaultPath":"{V}"})", err(no_username)},
          {"unlock_vault", R"({"vaultPath":"{V}","username":"a","passphrase":"p","repairMembers":"true"})",
           err("invalid args `repairMembers` for command `unlock_vault`: invalid type: string \"true\", "
               "expected a boolean")},
          {"unlock_vault", R"({"vaultPath":"{V}","username":"a","passphrase":"p","repairMembers":null})",
           err("invalid args `repairMembers` for command `unlock_vault`: invalid type: null, expected a "
               "boolean")},
      });
  // A session is opened here so that the following steps can show failed decoding does not close
  // it.
  const auto created = testing_support::call(
      state, "init_vault", {{"vaultPath", dir.str()}, {"username", "alice"}, {"passphrase", "pw"}});
  ASSERT_TRUE(created.starts_with("{\"ok\":")) << created;
  // Decoding failures leave the open session as it was.
  testing_support::run_steps(
      state, dir.str(),
      {
          {"init_vault", R"({"vaultPath":"{V}/second","username":"bob"})",
           err("invalid args `passphrase` for command `init_vault`: command init_vault "
               "missing required key passphrase")},
          {"store_config", R"({"project":"p","environment":"e","jsonContent":{}})",
           err("invalid args `jsonContent` for command `store_config`: invalid type: map, "
               "expected a string")},
      });
  // get_session takes null as its arguments and still answers with the user, showing the session
  // survived both failures.
  EXPECT_TRUE(testing_support::call(state, "get_session", nullptr).starts_with(R"({"ok":{"user":)"));
  // Commands that take no arguments accept any JSON body, even an array or a number. lock_vault
  // then ends the session, so get_session and list_users report the vault as locked.
  testing_support::run_steps(
      state, dir.str(),
      {
          {"lock_vault", "[1,2]", R"({"ok":null})"},
          {"get_session", "null", err("Vault is locked")},
          {"list_users", "7", err("Access denied: Vault is locked")},
          {"unlock_vault", R"({"vaultPath":"{V}","username":"alice"})",
           err("invalid args `passphrase` for command `unlock_vault`: command unlock_vault "
               "missing required key passphrase")},
      });
  // The init_vault call that failed decoding never ran, so no second vault folder was created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "second"));
}

// A bytes body is accepted where no arguments are needed. check_vault needs vaultPath, so it fails
// with a message that names the bytes payload; the failure comes back with ok false and the JSON
// string in json.
TEST(Dispatcher, CommandsWithoutArgumentsTakeABytesBody) {
  commands::AppState state;
  const commands::CallBody bytes{std::vector<std::uint8_t>{0, 1, 2}};
  const auto lock = commands::dispatch(state, "lock_vault", bytes);
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(lock->ok);
  EXPECT_EQ(lock->json, "null");
  const auto check = commands::dispatch(state, "check_vault", bytes);
  ASSERT_TRUE(check.has_value());
  EXPECT_FALSE(check->ok);
  EXPECT_EQ(
      check->json,
      R"("invalid args `vaultPath` for command `check_vault`: command check_vault expected a value for key )"
      R"(vaultPath but the IPC call used a bytes payload")");
}

// wipe_call_body empties every string in place at any depth and keeps the structure and the
// non-string values. A bytes body is cleared completely.
TEST(Dispatcher, WipesEveryStringOfACallBody) {
  commands::CallBody body{
      nlohmann::json::parse(R"({"passphrase":"secret","n":[1,{"deep":["also secret"]}]})")};
  commands::wipe_call_body(body);
  EXPECT_EQ(std::get<nlohmann::json>(body),
            nlohmann::json::parse(R"({"passphrase":"","n":[1,{"deep":[""]}]})"));

  // Nested far beyond what recursion would survive.
  nlohmann::json deep = "secret";
  // This builds 200000 levels of one-element arrays; the test passes if the wipe finishes without
  // running out of stack.
  for (int i = 0; i < 200000; ++i) deep = nlohmann::json::array({std::move(deep)});
  commands::CallBody deep_body{std::move(deep)};
  commands::wipe_call_body(deep_body);

  commands::CallBody bytes{std::vector<std::uint8_t>{1, 2, 3}};
  commands::wipe_call_body(bytes);
  EXPECT_TRUE(std::get<std::vector<std::uint8_t>>(bytes).empty());
}

// A single driver process answers its input lines in order, one output line per request, and keeps
// one session across them: init_vault opens it, store_config and get_config use it, and lock_vault
// ends it.
TEST(DispatchDriver, AnswersEveryLineAndKeepsOneSession) {
  testing_support::TempFolder dir;
  const auto vault = models::json_string(dir.str() + "/v");
  struct Line {
    std::string request;
    std::string answer;  // "" when only the start of the answer is fixed
    std::string answer_start = {};
  };
  // The requests cover framing errors: text that is not JSON, an empty line, a non-object, a
  // non-string cmd, neither args nor bytes, and bytes whose length ("AAE" has three characters) is
  // not a multiple of four. get_config asked for "P" and "E" returns the stored "p" and "e"
  // configuration.
  const std::vector<Line> lines = {
      {R"({"cmd":"check_vault","args":{"vaultPath":)" + vault + "}}", R"({"ok":false})"},
      {R"({"cmd":"Check_vault","args":{}})", R"({"err":"Command Check_vault not found"})"},
      {R"({"cmd":"get_session","args":{}})", R"({"err":"Vault is locked"})"},
      {R"({"cmd":"check_vault","bytes":"AAE="})",
       R"({"err":"invalid args `vaultPath` for command `check_vault`: command check_vault expected a value for key )"
       R"(vaultPath but the IPC call used a bytes payload"})"},
      {R"({"cmd":"lock_vault","bytes":""})", R"({"ok":null})"},
      {R"({"cmd":"lock_vault","bytes":"AAE"})", R"({"err":"\"bytes\" is not canonical Base64"})"},
      {"not json", R"({"err":"request is not a JSON object"})"},
      {"", R"({"err":"request is not a JSON object"})"},
      {"[1]", R"({"err":"request is not a JSON object"})"},
      {R"({"cmd":1,"args":{}})", R"({"err":"request has no string \"cmd\""})"},
      {R"({"cmd":"lock_vault"})", R"({"err":"request needs exactly one of \"args\" and \"bytes\""})"},
      {R"({"cmd":"init_vault","args":{"vaultPath":)" + vault + R"(,"username":"Alice","passphrase":"pw"}})",
       "", R"({"ok":{"user":{"id":")"},
      {R"({"cmd":"store_config","args":{"project":"p","environment":"e","jsonContent":"{\"a\":[1]}"}})",
       R"({"ok":{"project":"p","environment":"e","property_count":1}})"},
      {R"({"cmd":"get_config","args":{"project":"P","environment":"E"}})", "",
       R"({"ok":{"project":"p","environment":"e","data":{"a":[1]},"flattened":{"a":[1]},"property_count":1,)"},
      {R"({"cmd":"lock_vault","args":null})", R"({"ok":null})"},
      {R"({"cmd":"get_config","args":{"project":"p","environment":"e"}})",
       R"({"err":"Access denied: Vault is locked"})"},
  };
  std::string input;
  for (const auto& line : lines) input += line.request + "\n";
  input += R"({"cmd":"check_vault","args":{"vaultPath":)" + vault + "}}";  // no line break at the end

  const auto run = testing_support::run_driver(input);
  EXPECT_EQ(run.status, 0);
  // There must be one more line than requests, because the final request without a line break must
  // still be answered.
  ASSERT_EQ(run.lines.size(), lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty answer marks a line whose remainder is not fixed here, such as the generated user
    // id, so only its start is compared.
    if (lines[i].answer.empty()) {
      EXPECT_TRUE(run.lines[i].starts_with(lines[i].answer_start)) << i << ": " << run.lines[i];
    } else {
      EXPECT_EQ(run.lines[i], lines[i].answer) << i << ": " << lines[i].request;
    }
  }
  EXPECT_EQ(run.lines.back(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavrenok
