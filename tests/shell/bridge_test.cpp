/*
 * Tests how the bridge routes a call. The program's own commands go to the dispatch function, and
 * a call named plugin:NAME|COMMAND goes to a registered plug-in only when the compiled permission
 * grant allows it for the caller's window and origin. Every refusal comes back as a JSON string.
 * Each call builds a fresh Bridge over the fixture's authority, dispatcher and plug-ins, and an
 * Answer records its single reply. The last two tests check that Reply escapes its error text and
 * that a Responder answers once.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "main/compiled_tables.hpp"

namespace tavrenok::shell {
namespace {

// Builds the authority from the compiled configuration's grant, so the tests exercise the grant
// the program itself parses.
PermissionAuthority compiled_authority() {
  return PermissionAuthority(parse_permission_grant(compiled::configuration().permission_grant_json).value());
}

// Records the one answer a call gets.
struct Answer {
  std::optional<Reply> reply;
  Responder responder(const std::string& name) {
    return Responder(name, [this](Reply r) { reply = std::move(r); });
  }
  // Returns the reply's text only for a failed reply; a success or no reply at all gives a
  // placeholder that no expected error equals, so either case shows up as a mismatch.
  std::string error() const {
    return reply && !reply->ok ? std::get<std::string>(reply->value) : "(no error)";
  }
};

const CallOrigin kMain{"main", ExecutionContext::Local};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : authority_(compiled_authority()) {
    Plugin dialog{"dialog", {}, {}, {}};
    // open records the call it receives and resolves with a JSON string, which lets tests check
    // both what reached the plug-in and what came back.
    dialog.commands["open"] = [this](PluginCall call, Responder responder) {
      seen_ = std::move(call);
      responder.resolve_json("\"/picked\"");
    };
    dialog.commands["save"] = [](const PluginCall&, Responder) {};  // never answers
    plugins_.push_back(std::move(dialog));
  }

  // Acts as the program's own command handler. It records each name it is asked for and answers
  // check_vault with whether the body arrived as JSON rather than bytes. Any other name gets
  // nullopt, which the refusal cases show becoming "not found".
  std::optional<Reply> dispatch(std::string_view name, const base::CallBody& body) {
    commands_seen_.emplace_back(name);
    if (name == "check_vault")
      return Reply::success_json(std::holds_alternative<nlohmann::json>(body) ? "true" : "false");
    return std::nullopt;
  }

  Answer call(const std::string& name, base::CallBody body = nlohmann::json::object(),
              const CallOrigin& origin = kMain) {
    Answer answer;
    {
      // The program's own commands are answered on the bridge's worker, which finishes them
      // before the bridge is gone.
      const Bridge bridge(
          authority_, [this](std::string_view n, const base::CallBody& b) { return dispatch(n, b); },
          plugins_);
      // Every call carries the single header path = %2Ftmp, which the granted-call test expects to
      // reach the plug-in undecoded.
      bridge.handle(Call{name, std::move(body), {{"path", "%2Ftmp"}}}, origin, answer.responder(name));
    }
    return answer;
  }

  PermissionAuthority authority_;
  std::vector<Plugin> plugins_;
  std::optional<PluginCall> seen_;
  std::vector<std::string> commands_seen_;
};

TEST_F(BridgeTest, TheProgramsOwnCommandsGoToTheHandlerUnchecked) {
  const Answer answer = call("check_vault");
  ASSERT_TRUE(answer.reply && answer.reply->ok);
  EXPECT_EQ(std::get<std::string>(answer.reply->value), "true");
  // A byte body reaches the handler as bytes, so check_vault answers false.
  EXPECT_EQ(call("check_vault", std::vector<std::uint8_t>{1}).reply->value,
            Reply::success_json("false").value);
}

TEST_F(BridgeTest, APageFromAnotherOriginReachesNoCommandAtAll) {
  EXPECT_EQ(call("check_vault", nlohmann::json::object(), {"main", ExecutionContext::Remote}).error(),
            "\"Command check_vault not allowed by ACL\"");
  EXPECT_TRUE(commands_seen_.empty());
}

TEST_F(BridgeTest, RefusalsCarryTheirTexts) {
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"no_such_command", "\"Command no_such_command not found\""},
      {"", "\"Command  not found\""},
      {"plugin:dialog|confirm", "\"Command plugin:dialog|confirm not allowed by ACL\""},
      {"plugin:opener|open_path", "\"Command plugin:opener|open_path not allowed by ACL\""},
      {"plugin:fs|rename", "\"Command plugin:fs|rename not allowed by ACL\""},
      {"plugin:", "\"Command plugin: not allowed by ACL\""},
      // granted, but no registered plug-in or command serves it
      {"plugin:app|version", "\"Command plugin:app|version not found\""},
      {"plugin:window|title", "\"Command plugin:window|title not found\""},
      {"plugin:fs|read_text_file", "\"Command plugin:fs|read_text_file not found\""},
      {"plugin:dialog|message", "\"Command plugin:dialog|message not found\""},
  };
  // Each name goes through its own Bridge; seen_ staying empty afterwards shows no refused or
  // unserved name reached the dialog's open command.
  for (const auto& c : cases) EXPECT_EQ(call(c.name).error(), c.error) << c.name;
  EXPECT_FALSE(seen_);
}

TEST_F(BridgeTest, APluginCallNeedsTheMainWindowAndTheApplicationsOrigin) {
  EXPECT_EQ(call("plugin:dialog|open", nlohmann::json::object(), {"main", ExecutionContext::Remote}).error(),
            "\"Command plugin:dialog|open not allowed by ACL\"");
  // A local origin is not enough: a call from the window labelled settings is refused too.
  EXPECT_EQ(
      call("plugin:dialog|open", nlohmann::json::object(), {"settings", ExecutionContext::Local}).error(),
      "\"Command plugin:dialog|open not allowed by ACL\"");
  EXPECT_FALSE(seen_);
}

TEST_F(BridgeTest, AGrantedCallReachesItsPluginWithBodyHeadersAndScope) {
  const Answer answer = call("plugin:dialog|open", nlohmann::json{{"options", {{"directory", true}}}});
  ASSERT_TRUE(answer.reply && answer.reply->ok);
  EXPECT_EQ(std::get<std::string>(answer.reply->value), "\"/picked\"");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->key, "plugin:dialog|open");
  EXPECT_EQ(seen_->command, "open");
  EXPECT_EQ(std::get<nlohmann::json>(seen_->body)["options"]["directory"], true);
  EXPECT_EQ(seen_->headers.at("path"), "%2Ftmp");
  EXPECT_EQ(seen_->window_label, "main");
  EXPECT_EQ(seen_->scope, nullptr);  // the grant gives the dialogs no scope
  EXPECT_TRUE(commands_seen_.empty());
}

TEST_F(BridgeTest, ACallThatIsNeverAnsweredIsRejectedRatherThanLost) {
  // save drops its Responder unanswered, and the caller still gets this error instead of waiting
  // forever.
  EXPECT_EQ(call("plugin:dialog|save").error(), "\"Command plugin:dialog|save gave no reply\"");
}

TEST(Reply, AnErrorTextQuotingANameThatIsNotUtf8IsStillAJsonString) {
  // A lone byte \xe9 is not valid UTF-8; the error text replaces it with U+FFFD (EF BF BD) so the
  // quoted value still parses as JSON.
  const Reply reply = Reply::error_text("Cannot read file /tmp/caf\xe9: No such file or directory");
  EXPECT_FALSE(reply.ok);
  const auto value = nlohmann::json::parse(std::get<std::string>(reply.value));
  EXPECT_EQ(value, "Cannot read file /tmp/caf\xef\xbf\xbd: No such file or directory");
}

TEST(Responder, AnswersOnceAndOnlyOnce) {
  int answers = 0;
  Responder responder("x", [&](const Reply&) { ++answers; });
  // The later reject is ignored, and moving the answered responder does not answer again, so the
  // callback runs exactly once.
  responder.resolve_json("1");
  responder.reject("late");
  EXPECT_TRUE(responder.answered());
  Responder moved = std::move(responder);
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace tavrenok::shell
