// "get_config", "store_config" and "update_config_raw" through the dispatcher in-process.

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"

namespace tavrenok {
namespace {

using namespace std::string_literals;

using testing_support::config_args;
using testing_support::err;

// Builds the expected "store_config" reply by pasting the names in unescaped, so they must hold no
// quote or backslash; stored("p", "e", 1) gives
// {"ok":{"project":"p","environment":"e","property_count":1}}.
std::string stored(const std::string& project, const std::string& environment, int count) {
  return R"({"ok":{"project":")" + project + R"(","environment":")" + environment + R"(","property_count":)" +
         std::to_string(count) + "}}";
}

// Builds a full configuration reply; data and flattened are pasted in as raw JSON text, and
// updated_at is a fixed string, so a call matches it only when its clock yields exactly that text.
std::string config(const std::string& project, const std::string& environment, const std::string& data,
                   const std::string& flattened, int count) {
  return R"({"ok":{"project":")" + project + R"(","environment":")" + environment + R"(","data":)" + data +
         R"(,"flattened":)" + flattened + R"(,"property_count":)" + std::to_string(count) +
         R"(,"updated_at":"2031-03-01T09:30:12.345678+00:00"}})";
}

// A "get_config" reply: the configuration with the list of its other versions.
std::string read(const std::string& project, const std::string& environment, const std::string& data,
                 const std::string& flattened, int count, const std::string& versions = "[]") {
  std::string reply = config(project, environment, data, flattened, count);
  // Inserting at size() - 2 lands just before the closing "}}", so the reply ends
  // ...,"other_versions":[]}} and the list comes last in the ok object.
  return reply.insert(reply.size() - 2, ",\"other_versions\":" + versions);
}

std::string store(const std::string& project, const std::string& environment, const std::string& content) {
  // Uses the shared argument builder with the document under "jsonContent", the key that both
  // storing commands read.
  return config_args(project, environment, "jsonContent", content);
}

using ConfigCommands = testing_support::FourUserVault;

// The counts match flattening objects only: in the first document "db:host" and "list" count one
// each, the empty "e" counts nothing, and any non-object root counts 0. Parser messages come back
// whole, after an "Invalid JSON: " prefix.
TEST_F(ConfigCommands, StoreAcceptsAnyOneJsonValue) {
  run({
      {"store_config", store("Payments", "Production", R"({"db":{"host":"h"},"list":[1,{"a":2}],"e":{}})"),
       stored("Payments", "Production", 2)},
      {"store_config", store("p", "array", "[1,2]"), stored("p", "array", 0)},
      {"store_config", store("p", "number", "5"), stored("p", "number", 0)},
      {"store_config", store("p", "string", R"("text")"), stored("p", "string", 0)},
      {"store_config", store("p", "null", "null"), stored("p", "null", 0)},
      {"store_config", store("p", "empty", "{}"), stored("p", "empty", 0)},
      {"store_config", store("p", "spaced", " \n\t{\"a\":1}\r\n "), stored("p", "spaced", 1)},
      {"store_config", store("p", "bad", ""),
       err("Invalid JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or "
           "a literal at line 1 column 0")},
      {"store_config", store("p", "bad", "{} {}"),
       err("Invalid JSON: syntax error while parsing value - unexpected '{'; expected end of input at line 1 "
           "column 4")},
      {"store_config", store("p", "bad", "{\"a\":}"),
       err("Invalid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal "
           "at line 1 column 6")},
      {"get_config", R"({"project":"p","environment":"number"})", read("p", "number", "5", "{}", 0)},
  });
}

// What the document reader says of "{".
constexpr const char* kUnclosedObject =
    "Invalid JSON: syntax error while parsing object key - unexpected end of input; expected string literal "
    "at "
    "line 1 column 1";

// Each refused text leaves the stored {"k":1} untouched, which the later "get_config" confirms.
TEST_F(ConfigCommands, StoreAndRawUpdateTakeTheWholeTextOrNothing) {
  run({{"store_config", store("p", "e", R"({"k":1})"), stored("p", "e", 1)}});
  struct Case {
    std::string content;
    std::string error;
  };
  // The s suffix keeps an embedded NUL in the string; a plain literal would end at \0 and leave
  // valid JSON. In "{\"a\":1}\0" the seven visible characters put the NUL at column 8.
  const Case refused[] = {
      {"{\"a\":1}\0{\"b\":2}"s, "Invalid JSON: trailing characters at line 1 column 8"},
      {"{\"a\":1}\0"s, "Invalid JSON: trailing characters at line 1 column 8"},
      {"{\"a\":1}\n \0"s, "Invalid JSON: trailing characters at line 2 column 2"},
      {"\0{\"a\":1}"s,
       "Invalid JSON: syntax error while parsing value - unexpected NUL byte; expected '[', '{', or a "
       "literal "
       "at line 1 column 1"},
      {"{\"a\":1} {\"b\":2}",
       "Invalid JSON: syntax error while parsing value - unexpected '{'; expected end of input at line 1 "
       "column 9"},
      {"{\"a\":1}x",
       "Invalid JSON: syntax error while parsing value - invalid literal; last read: '1}x'; expected end of "
       "input at line 1 column 8"},
  };
  // "call" rather than "run" checks each refusal on its own, so a failure names its command and
  // text.
  for (const char* command : {"store_config", "update_config_raw"}) {
    for (const Case& c : refused) {
      EXPECT_EQ(call(command, {{"project", "p"}, {"environment", "e"}, {"jsonContent", c.content}}),
                err(c.error))
          << command << ": " << c.error;
    }
  }
  // Whitespace around the value is stripped before the trailing-text check, so only other
  // characters after the value are refused.
  run({
      {"get_config", R"({"project":"p","environment":"e"})", read("p", "e", R"({"k":1})", R"({"k":1})", 1)},
      // White space around the value is no part of it.
      {"store_config", store("p", "e", " \r\n\t{\"a\":1} \r\n\t"), stored("p", "e", 1)},
      {"update_config_raw", store("p", "e", "\t{\"b\":2}\n"),
       config("p", "e", R"({"b":2})", R"({"b":2})", 1)},
  });
}

// Lookup ignores case but replies use the stored spelling; data keys come back sorted and nested
// keys are flattened with ':' between them. A missing pair is reported with the names as
// requested, and "a/b" is refused before any lookup.
TEST_F(ConfigCommands, GetConfigFindsNamesInAnyCaseAndAnswersWithTheStoredOnes) {
  run({
      {"store_config", store("Payments", "Production", R"({"b":1,"a":{"c":true}})"),
       stored("Payments", "Production", 2)},
      {"get_config", R"({"project":"payments","environment":"production"})",
       read("Payments", "Production", R"({"a":{"c":true},"b":1})", R"({"a:c":true,"b":1})", 2)},
      {"get_config", R"({"project":"payments","environment":"staging"})",
       err("Config not found: payments/staging")},
      {"get_config", R"({"project":"a/b","environment":"x"})",
       err("Access denied: Project name contains invalid characters")},
  });
}

// The checks run in a fixed order per command: "store_config" parses before it checks the role, so
// a developer or editor sees the JSON error for "{" but the role error for "{}".
// "update_config_raw" checks the role first, so "{" and "not json" still get role errors for
// developer and viewer.
TEST_F(ConfigCommands, RolesAreCheckedInTheirOrder) {
  run({
      {"store_config", store("p", "production", R"({"k":1})"), stored("p", "production", 1)},
      {"store_config", store("p", "UAT", R"({"k":2})"), stored("p", "UAT", 1)},
  });
  add_again("eddie", "editor");
  sign_in("dev");
  run({
      {"get_config", R"({"project":"p","environment":"production"})",
       err("Access denied: Developer role cannot access production environment")},
      {"get_config", R"({"project":"p","environment":"uat"})",
       read("p", "UAT", R"({"k":2})", R"({"k":2})", 1)},
      {"store_config", store("p", "uat", "{"), err(kUnclosedObject)},
      {"store_config", store("p", "uat", "{}"), err("Access denied: Only Admin can store configs")},
      {"update_config_raw", store("p", "uat", "{"),
       err("Access denied: Developer role cannot update configs")},
  });
  sign_in("vera");
  run({
      {"update_config_raw", store("p", "production", "not json"),
       err("Access denied: Viewer role cannot update configs")},
  });
  sign_in("eddie");
  // For an editor, "update_config_raw" parses, then requires an object root, then writes. Its
  // reply echoes the request's casing ("P", "PRODUCTION"), keeps the empty "e" in data but drops
  // it from flattened, and "{}" leaves a count of 0.
  run({
      {"store_config", store("p", "production", "{"), err(kUnclosedObject)},
      {"store_config", store("p", "production", R"({"k":3})"),
       err("Access denied: Only Admin can store configs")},
      {"update_config_raw", store("p", "production", "{"), err(kUnclosedObject)},
      {"update_config_raw", store("p", "production", "[1]"),
       err("Invalid JSON: Advanced edit requires a JSON object at the root")},
      {"update_config_raw", store("p", "production", R"("s")"),
       err("Invalid JSON: Advanced edit requires a JSON object at the root")},
      {"update_config_raw", store("P", "PRODUCTION", R"({"z":{"y":1},"e":{}})"),
       config("P", "PRODUCTION", R"({"e":{},"z":{"y":1}})", R"({"z:y":1})", 1)},
      {"update_config_raw", store("p", "production", "{}"), config("p", "production", "{}", "{}", 0)},
  });
}

// With the clock on a whole second, updated_at carries no fraction and ends in "+00:00" rather
// than "Z". It is the last key of the reply, which ends_with relies on.
TEST_F(ConfigCommands, UpdatedAtIsWrittenWithANumericOffset) {
  run({{"store_config", store("p", "e", R"({"a":1})"), stored("p", "e", 1)}});
  models::ScopedClock on_the_second{[] { return models::parse_rfc3339("2031-03-01T09:30:00Z").value(); }};
  const auto reply =
      call("update_config_raw", {{"project", "p"}, {"environment", "e"}, {"jsonContent", "{}"}});
  EXPECT_TRUE(reply.ends_with(R"("updated_at":"2031-03-01T09:30:00+00:00"}})")) << reply;
}

// A store in this session updates the session's own project list at once, count included, with no
// unlock in between.
TEST_F(ConfigCommands, StoreChangesTheSessionsProjectList) {
  run({{"store_config", store("Payments", "Production", R"({"a":1,"b":2})"),
        stored("Payments", "Production", 2)}});
  const auto session = nlohmann::json::parse(call("get_session", nlohmann::json::object()));
  const auto& projects = session["ok"]["projects"];
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0]["name"], "Payments");
  EXPECT_EQ(projects[0]["environments"][0]["name"], "Production");
  EXPECT_EQ(projects[0]["environments"][0]["property_count"], 2);
}

}  // namespace
}  // namespace tavrenok
