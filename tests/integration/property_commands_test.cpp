// "update_property" and "delete_property": the stored document changes only at the member the
// key path names.

#include <gtest/gtest.h>

#include "integration/dispatch_support.hpp"

namespace tavrenok {
namespace {

using namespace std::string_literals;

using testing_support::config_args;
using testing_support::err;

using PropertyCommands = testing_support::FourUserVault;

// newValue is sent as raw text, not as JSON. The command decides whether it parses as a JSON
// value.
std::string update(const std::string& key, const std::string& value, const std::string& environment = "dev") {
  auto args = nlohmann::json::parse(config_args("App", environment, "propertyKey", key));
  args["newValue"] = value;
  return args.dump();
}

std::string remove(const std::string& key, const std::string& environment = "dev") {
  return config_args("App", environment, "propertyKey", key);
}

// The reply for configuration App/dev holding `data`, as stored under the fixed clock.
std::string reply(const std::string& data, const std::string& flattened, int count,
                  const std::string& project = "App", const std::string& environment = "dev") {
  // Builds the update_property / delete_property reply. There is no other_versions member here,
  // and the time is the fixed clock's.
  return R"({"ok":{"project":")" + project + R"(","environment":")" + environment + R"(","data":)" + data +
         R"(,"flattened":)" + flattened + R"(,"property_count":)" + std::to_string(count) +
         R"(,"updated_at":"2031-03-01T09:30:12.345678+00:00"}})";
}

// A "get_config" reply: the configuration with the list of its other versions, here none.
std::string read(const std::string& data, const std::string& flattened, int count) {
  std::string text = reply(data, flattened, count);
  // Inserting two characters before the end puts other_versions inside the inner object, before
  // its closing "}}".
  return text.insert(text.size() - 2, R"(,"other_versions":[])");
}

// This holds five leaves: db:host, db:port, dbx, db2:host and "a:b", a member whose name contains
// the separator. The empty object adds none, so property_count is 5.
const std::string kStored = R"({"db":{"host":"h","port":1},"dbx":2,"db2":{"host":3},"empty":{},"a:b":4})";

class StoredDocument : public PropertyCommands {
 protected:
  void SetUp() override {
    PropertyCommands::SetUp();
    const auto stored =
        call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", kStored)));
    // store_config answers with only the names and the count, not the data.
    ASSERT_EQ(stored, R"({"ok":{"project":"App","environment":"dev","property_count":5}})");
  }
};

TEST_F(StoredDocument, UpdatePropertyReadsTheNewValue) {
  const std::string rest = R"("db2":{"host":3},"dbx":2,"empty":{})";
  const std::string flat_rest = R"("a:b":4,"db2:host":3,"db:host":"h",)";
  // "8080" becomes a number and "\"8080\"" a string. Text that is not JSON and empty text are
  // stored as strings, and " [1, null] " is stored as the array. The count stays 5 throughout.
  run({
      {"update_property", update("db:port", "8080"),
       reply(R"({"a:b":4,"db":{"host":"h","port":8080},)" + rest + "}",
             "{" + flat_rest + R"("db:port":8080,"dbx":2})", 5)},
      {"update_property", update("db:port", R"("8080")"),
       reply(R"({"a:b":4,"db":{"host":"h","port":"8080"},)" + rest + "}",
             "{" + flat_rest + R"("db:port":"8080","dbx":2})", 5)},
      {"update_property", update("db:port", "plain word"),
       reply(R"({"a:b":4,"db":{"host":"h","port":"plain word"},)" + rest + "}",
             "{" + flat_rest + R"("db:port":"plain word","dbx":2})", 5)},
      {"update_property", update("db:port", ""),
       reply(R"({"a:b":4,"db":{"host":"h","port":""},)" + rest + "}",
             "{" + flat_rest + R"("db:port":"","dbx":2})", 5)},
      {"update_property", update("db:port", " [1, null] "),
       reply(R"({"a:b":4,"db":{"host":"h","port":[1,null]},)" + rest + "}",
             "{" + flat_rest + R"("db:port":[1,null],"dbx":2})", 5)},
      // The member named "a:b" stays one member, and the empty object stays.
      {"update_property", update("a:b", "false"),
       reply(R"({"a:b":false,"db":{"host":"h","port":[1,null]},)" + rest + "}",
             R"({"a:b":false,"db2:host":3,"db:host":"h","db:port":[1,null],"dbx":2})", 5)},
  });
}

TEST_F(StoredDocument, UpdatePropertyTakesAValueThatIsNotOneWholeJsonValueAsAString) {
  const std::string rest = R"("db2":{"host":3},"dbx":2,"empty":{})";
  const std::string flat_rest = R"("a:b":4,"db2:host":3,"db:host":"h",)";
  struct Case {
    std::string value;
    const char* stored;  // as JSON
  };
  // Only text that is exactly one JSON value, apart from white space around it, is parsed;
  // anything else is stored verbatim as a string.
  const Case cases[] = {
      // A NUL byte and everything after it stay part of the text.
      {"5\0abc"s, R"("5\u0000abc")"},
      {"\"a\"\0"s, R"("\"a\"\u0000")"},
      {"\0"s, R"("\u0000")"},
      // Text after the value, or a second value.
      {"8080 x", R"("8080 x")"},
      {"[1] [2]", R"("[1] [2]")"},
      // White space around one value is not part of it.
      {" \t8080\r\n", "8080"},
  };
  for (const Case& c : cases) {
    const std::string port = c.stored;
    EXPECT_EQ(call("update_property", nlohmann::json::parse(update("db:port", c.value))),
              reply(R"({"a:b":4,"db":{"host":"h","port":)" + port + "}," + rest + "}",
                    "{" + flat_rest + R"("db:port":)" + port + R"(,"dbx":2})", 5))
        << c.stored;
  }
}

TEST_F(StoredDocument, UpdatePropertyCreatesNewPathsAndRefusesPathsThroughValues) {
  // Setting new:deep:key creates the missing objects and raises the count to 6. The object put
  // into "empty" adds one leaf (x:y), while z:{} adds none, giving 7. dbx holds 2, so a path
  // through it is refused.
  run({
      {"update_property", update("new:deep:key", "1"),
       reply(
           R"({"a:b":4,"db":{"host":"h","port":1},"db2":{"host":3},"dbx":2,"empty":{},"new":{"deep":{"key":1}}})",
           R"({"a:b":4,"db2:host":3,"db:host":"h","db:port":1,"dbx":2,"new:deep:key":1})", 6)},
      // An object value is stored in place; the reply shows the stored leaves.
      {"update_property", update("empty", R"({"x":{"y":2},"z":{}})"),
       reply(R"({"a:b":4,"db":{"host":"h","port":1},"db2":{"host":3},"dbx":2,"empty":{"x":{"y":2},"z":{}},)"
             R"("new":{"deep":{"key":1}}})",
             R"({"a:b":4,"db2:host":3,"db:host":"h","db:port":1,"dbx":2,"empty:x:y":2,"new:deep:key":1})",
             7)},
      {"update_property", update("dbx:sub", "1"),
       err("Invalid JSON: property 'dbx:sub' cannot be set: 'dbx' holds a value that is not an object")},
  });
}

TEST_F(PropertyCommands, AnArrayElementCannotBeSetAndNothingIsStored) {
  const std::string servers = R"({"servers":[{"host":"a"},{"host":"b"}]})";
  ASSERT_TRUE(call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", servers)))
                  .starts_with("{\"ok\":"));
  // Array elements cannot be addressed: "servers:1" is refused and get_config shows the document
  // unchanged.
  run({
      {"update_property", update("servers:1", R"({"host":"c"})"),
       err("Invalid JSON: property 'servers:1' cannot be set: 'servers' holds a value that is not an "
           "object")},
      {"get_config", config_args("App", "dev"),
       read(servers, R"({"servers":[{"host":"a"},{"host":"b"}]})", 1)},
  });
}

TEST_F(StoredDocument, DeletePropertyRemovesTheMemberAndEverythingBelowIt) {
  // Removing db takes host and port, so the count goes from 5 to 3. Keys match case exactly, so
  // "DBX" is not found. Removing the empty object keeps the count at 3. "a:b" goes as one member,
  // and removing db2:host leaves db2 as an empty object.
  run({
      {"delete_property", remove("db"),
       reply(R"({"a:b":4,"db2":{"host":3},"dbx":2,"empty":{}})", R"({"a:b":4,"db2:host":3,"dbx":2})", 3)},
      {"delete_property", remove("db"), err("Config not found: App/property 'db' not found")},
      {"delete_property", remove("DBX"), err("Config not found: App/property 'DBX' not found")},
      {"delete_property", remove("empty"),
       reply(R"({"a:b":4,"db2":{"host":3},"dbx":2})", R"({"a:b":4,"db2:host":3,"dbx":2})", 3)},
      {"delete_property", remove("a:b"),
       reply(R"({"db2":{"host":3},"dbx":2})", R"({"db2:host":3,"dbx":2})", 2)},
      {"delete_property", remove("db2:host"), reply(R"({"db2":{},"dbx":2})", R"({"dbx":2})", 1)},
      {"delete_property", remove("dbx"), reply(R"({"db2":{}})", "{}", 0)},
      {"get_config", config_args("app", "DEV"), read(R"({"db2":{}})", "{}", 0)},
  });
}

TEST_F(StoredDocument, NamesInTheReply) {
  // update_property answers with the names stored before the change, delete_property with those it got.
  auto args = nlohmann::json::parse(update("dbx", "7"));
  args["project"] = "APP";
  args["environment"] = "Dev";
  // Before the change the stored names are App / dev, whatever case the request used.
  EXPECT_TRUE(call("update_property", args).starts_with(R"({"ok":{"project":"App","environment":"dev",)"));
  args.erase("newValue");
  args["propertyKey"] = "dbx";
  // delete_property repeats the names exactly as sent.
  EXPECT_TRUE(call("delete_property", args).starts_with(R"({"ok":{"project":"APP","environment":"Dev",)"));
}

TEST_F(PropertyCommands, RolesAndMissingConfigurations) {
  // A missing environment is reported by both commands.
  run({{"delete_property", remove("k", "nowhere"), err("Config not found: App/nowhere")},
       {"update_property", update("k", "1", "nowhere"), err("Config not found: App/nowhere")}});
  for (const auto& [name, role] : {std::pair{"vera", "Viewer"}, {"dev", "Developer"}}) {
    sign_in(name);
    const auto refused = err(std::string("Access denied: ") + role + " role cannot update configs");
    // Viewer and developer are refused before the missing configuration is looked for.
    run({{"update_property", update("k", "1", "nowhere"), refused},
         {"delete_property", remove("k", "nowhere"), refused}});
  }
  // The editor may not store a whole document.
  ASSERT_TRUE(call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", "{}")))
                  .starts_with(R"({"err":"Access denied: Only Admin)"));
  sign_in("alice");
  ASSERT_TRUE(
      call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", R"({"k":0})")))
          .starts_with("{\"ok\":"));
  add_again("eddie", "editor");
  sign_in("eddie");
  // After alice stores {"k":0}, the editor may update and delete k.
  run({{"update_property", update("k", "1"), reply(R"({"k":1})", R"({"k":1})", 1)},
       {"delete_property", remove("k"), reply("{}", "{}", 0)}});
}

TEST_F(PropertyCommands, ADocumentThatIsNotAnObjectIsNotReplacedByAnEdit) {
  ASSERT_TRUE(call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", "[1,2]")))
                  .starts_with("{\"ok\":"));
  // On a document that is an array, update is refused and delete finds no property; get_config
  // still shows [1,2] with count 0.
  run({
      {"update_property", update("k", "1"),
       err("Invalid JSON: the configuration is not a JSON object, so it has no property 'k'")},
      {"delete_property", remove("0"), err("Config not found: App/property '0' not found")},
      {"get_config", config_args("App", "dev"), read("[1,2]", "{}", 0)},
  });
}

TEST_F(PropertyCommands, EditsKeepTheSessionsPropertyCount) {
  ASSERT_TRUE(
      call("store_config", nlohmann::json::parse(config_args("App", "dev", "jsonContent", R"({"a":1})")))
          .starts_with("{\"ok\":"));
  ASSERT_TRUE(call("update_property", nlohmann::json::parse(update("b:c", "2"))).starts_with("{\"ok\":"));
  const auto session = nlohmann::json::parse(call("get_session", nlohmann::json::object()));
  // After the update, a and b:c make 2, and the session's count shows it.
  EXPECT_EQ(session["ok"]["projects"][0]["environments"][0]["property_count"], 2);
}

}  // namespace
}  // namespace tavrenok
