/*
 * Checks the Role model: each role's lowercase JSON word and capitalised display text, the exact
 * word lookup, which roles are confined to some environments, and how a user entry's role is read
 * and written. The JSON tests read a whole manifest whose sample user has its role text swapped,
 * so a bad role fails the entire read with its message.
 */
#include "models/role.hpp"

#include <gtest/gtest.h>

#include <string>

#include "models/json_io.hpp"
#include "unit/models/models_test_support.hpp"

namespace tavrenok::models {
namespace {

TEST(Role, WordsAndDisplayTexts) {
  // Both arrays follow kAllRoles order, one entry per role, so each index pairs a role with its
  // word and display text; the third check shows the lookup returns the role each word was written
  // from.
  const char* words[] = {"admin", "editor", "viewer", "developer"};
  const char* displays[] = {"Admin", "Editor", "Viewer", "Developer"};
  for (std::size_t i = 0; i < kAllRoles.size(); ++i) {
    EXPECT_EQ(json_word(kAllRoles[i]), words[i]);
    EXPECT_EQ(display_text(kAllRoles[i]), displays[i]);
    EXPECT_EQ(role_from_json_word(words[i]), kAllRoles[i]);
  }
}

TEST(Role, WordLookupIsExact) {
  // Lookup neither folds case nor trims: the display text, padded words, the empty string and a
  // prefix all give nullopt.
  for (const char* word : {"Admin", "ADMIN", " admin", "admin ", "", "Developer", "dev"}) {
    EXPECT_EQ(role_from_json_word(word), std::nullopt) << word;
  }
}

TEST(Role, EnvironmentFilterOnlyForDeveloper) {
  EXPECT_EQ(environment_filter(Role::Admin), std::nullopt);
  EXPECT_EQ(environment_filter(Role::Editor), std::nullopt);
  EXPECT_EQ(environment_filter(Role::Viewer), std::nullopt);
  EXPECT_EQ(environment_filter(Role::Developer), (std::vector<std::string>{"development", "dev", "uat"}));
}

TEST(Role, DeveloperReadsOnlyDevelopmentDevAndUatFoldingAsciiCase) {
  struct Case {
    std::string environment;
    bool allowed;
  };
  // Matching is on the whole string with only ASCII case folded, so prefixes, longer names,
  // padding and the empty string fail. The last case is built with an explicit length of four so
  // its trailing NUL stays in the string and must not be cut off to match dev.
  const Case cases[] = {
      {"development", true},
      {"Development", true},
      {"DEVELOPMENT", true},
      {"dev", true},
      {"Dev", true},
      {"uat", true},
      {"UAT", true},
      {"dEV", true},
      {"develop", false},
      {"devel", false},
      {"uat1", false},
      {"production", false},
      {"staging", false},
      {" dev", false},
      {"dev ", false},
      {"", false},
      {"developments", false},
      // Only A to Z fold: a Cyrillic "а" or a dotted capital never matches.
      {"u\xD0\xB0t", false},
      {"\xC3\x9C"
       "AT",
       false},
      {std::string("dev\0", 4), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(can_access_environment(Role::Developer, c.environment), c.allowed)
        << '"' << c.environment << '"';
  }
}

TEST(Role, OtherRolesReadEveryEnvironment) {
  for (Role role : {Role::Admin, Role::Editor, Role::Viewer}) {
    for (const char* environment :
         {"production", "", " staging ", "PRODUCTION", "dev", "\xC3\xA9t\xC3\xA9"}) {
      EXPECT_TRUE(can_access_environment(role, environment)) << display_text(role) << " " << environment;
    }
  }
}

// Puts raw JSON text in place of the "role":"admin" pair of the sample user, then wraps that user
// in a manifest. The sample must hold that pair exactly, because std::string::replace throws
// std::out_of_range when find returns npos.
std::string user_with_role(std::string_view role_json) {
  std::string user(testing::kUserJson);
  const std::string from = R"("role":"admin")";
  user.replace(user.find(from), from.size(), "\"role\":" + std::string(role_json));
  return testing::manifest_with_users(user);
}

TEST(RoleJson, ReadsTheFourWordsAndTheSingleMemberObject) {
  struct Case {
    const char* json;
    Role role;
  };
  // The object form has one role word as its only key, with a null value; whitespace around and
  // inside it is allowed.
  const Case cases[] = {
      {R"("admin")", Role::Admin},          {R"("editor")", Role::Editor},
      {R"("viewer")", Role::Viewer},        {R"("developer")", Role::Developer},
      {R"({"viewer":null})", Role::Viewer}, {R"( { "developer" : null } )", Role::Developer},
  };
  for (const Case& c : cases) {
    auto manifest = read_vault_manifest(user_with_role(c.json));
    ASSERT_TRUE(manifest) << c.json << ": " << manifest.error().located();
    EXPECT_EQ(manifest->users.at(0).role, c.role) << c.json;
  }
}

TEST(RoleJson, ObjectFormIsWrittenBackAsTheWord) {
  auto manifest = read_vault_manifest(user_with_role(R"({"viewer":null})"));
  ASSERT_TRUE(manifest);
  // Writing gives back the plain word, so the object form is accepted only on input.
  EXPECT_NE(write_compact(manifest->users.at(0)).find(R"("role":"viewer")"), std::string::npos);
}

TEST(RoleJson, RefusesAnythingElse) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A string holding another word, in any case or empty, gets the unknown variant message listing
  // all four words, and so does an object key; numbers, null, booleans and arrays get expected
  // value; an object's only member must be null, and it must have exactly one member.
  const Case cases[] = {
      {R"("Developer")",
       "unknown variant `Developer`, expected one of `admin`, `editor`, `viewer`, `developer`"},
      {R"("Admin")", "unknown variant `Admin`, expected one of `admin`, `editor`, `viewer`, `developer`"},
      {R"("ADMIN")", "unknown variant `ADMIN`, expected one of `admin`, `editor`, `viewer`, `developer`"},
      {R"("")", "unknown variant ``, expected one of `admin`, `editor`, `viewer`, `developer`"},
      {"3", "expected value"},
      {"null", "expected value"},
      {"true", "expected value"},
      {R"(["admin"])", "expected value"},
      {R"({"Viewer":null})",
       "unknown variant `Viewer`, expected one of `admin`, `editor`, `viewer`, `developer`"},
      {R"({"viewer":1})", "invalid type: integer `1`, expected null"},
      {R"({"viewer":{}})", "invalid type: map, expected null"},
      {R"({})", "invalid role object, expected exactly one member"},
      {R"({"viewer":null,"admin":null})", "invalid role object, expected exactly one member"},
  };
  for (const Case& c : cases) {
    auto manifest = read_vault_manifest(user_with_role(c.json));
    ASSERT_FALSE(manifest) << c.json;
    EXPECT_EQ(manifest.error().message, c.message) << c.json;
  }
}

}  // namespace
}  // namespace tavrenok::models
