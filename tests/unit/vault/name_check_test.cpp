/*
 * Tests the name rules for users, projects and environments, and the Unicode text helpers they
 * rely on. passes_name_check refuses separators, double dots and NUL. name_refusal adds the empty
 * and "." rules with a text for each kind, and new_name_refusal also refuses the control,
 * bidirectional and format characters that has_misleading_characters detects. Stored names are
 * looked up through name_refusal alone, so names saved before the stricter rule still open.
 * names_match folds only A to Z, while base::lower_case and base::trim_white_space follow the
 * Unicode mappings.
 */
#include "vault/name_check.hpp"

#include <gtest/gtest.h>

#include "base/unicode_text.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {
namespace {

using namespace std::string_literals;

// A double dot is refused anywhere, even between letters. A single dot, the lone "." and the empty
// name pass here, because emptiness is left to name_refusal.
TEST(NameCheckTest, RefusesSeparatorsDoubleDotsAndNul) {
  for (const std::string& name : {"a/b"s, "a\\b"s, "a..b"s, ".."s, "../x"s, "x/"s, "a\0b"s, "\0"s}) {
    EXPECT_FALSE(passes_name_check(name)) << name;
  }
  for (const std::string& name : {"a.b"s, ".env"s, "prod-eu 1"s, "."s, ""s, "ärger"s}) {
    EXPECT_TRUE(passes_name_check(name)) << name;
  }
}

// Users differ from projects and environments: "." is a valid user name, and the empty-name text
// for users does not mention ".".
TEST(NameCheckTest, RefusalTextsPerKind) {
  struct Case {
    NameKind kind;
    std::string name;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {NameKind::Project, "a/b", "Project name contains invalid characters"},
      {NameKind::Project, "pay\0ments"s, "Project name contains invalid characters"},
      {NameKind::Project, "", "Project name cannot be empty or \".\""},
      {NameKind::Project, ".", "Project name cannot be empty or \".\""},
      {NameKind::Project, "Payments", std::nullopt},
      {NameKind::Environment, "a..b", "Environment name contains invalid characters"},
      {NameKind::Environment, "", "Environment name cannot be empty or \".\""},
      {NameKind::Environment, ".", "Environment name cannot be empty or \".\""},
      {NameKind::Environment, ".env", std::nullopt},
      {NameKind::User, "bob\\x", "User name contains invalid characters"},
      {NameKind::User, "bob\0"s, "User name contains invalid characters"},
      {NameKind::User, "", "User name cannot be empty"},
      {NameKind::User, ".", std::nullopt},
      {NameKind::User, "Alice", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_refusal(c.kind, c.name), c.refusal) << c.name;
  }
}

// Every character of the refused ranges at their edges, alone and inside a name, and the characters
// just outside them.
TEST(NameCheckTest, NewNamesMayHoldNoControlOrBidirectionalCharacter) {
  // Some entries put the refused character before, between or after ordinary letters, so the check
  // must look at every position and not only the first.
  const std::string refused[] = {
      "\0"s,
      "\x01"s,
      "a\nb",
      "\tapp",
      "app\r",
      "\x1F",
      "\x7F",
      "\xC2\x80",
      "a\xC2\x85",
      "\xC2\x9F",
      "\xE2\x80\xAA",
      "\xE2\x80\xAB",
      "ad\xE2\x80\xAEmin",
      "\xE2\x81\xA6",
      "\xE2\x81\xA7",
      "x\xE2\x81\xA9",
      "\xE2\x80\x8F",  // right-to-left mark: a format character
      "\xE2\x81\xAA",  // inhibit symmetric swapping: a format character
  };
  for (const auto& name : refused) {
    EXPECT_TRUE(has_misleading_characters(name)) << ::testing::PrintToString(name);
    // The same name fails for all three kinds, each with its own kind's text.
    EXPECT_EQ(new_name_refusal(NameKind::User, name), "User name contains invalid characters");
    EXPECT_EQ(new_name_refusal(NameKind::Project, name), "Project name contains invalid characters");
    EXPECT_EQ(new_name_refusal(NameKind::Environment, name), "Environment name contains invalid characters");
  }
  // Plain text and the characters just beside the refused ranges must all pass.
  const std::string passed[] = {
      " ",
      "~",
      "\xC2\xA0",
      "\xC2\xA1",
      "ärger",
      "\xE2\x80\xA9",
      "\xE2\x80\xAF",
      "\xE2\x81\xA5",
      "\xD7\xA9\xD7\x9C",
      "prod-eu 1",
  };
  for (const auto& name : passed) {
    EXPECT_FALSE(has_misleading_characters(name)) << ::testing::PrintToString(name);
    EXPECT_EQ(new_name_refusal(NameKind::Project, name), std::nullopt) << ::testing::PrintToString(name);
  }
  // The rules that every name meets come first, with their own texts.
  EXPECT_EQ(new_name_refusal(NameKind::User, ""), "User name cannot be empty");
  // An empty or "." name gets the general text first, not the invalid-characters text.
  EXPECT_EQ(new_name_refusal(NameKind::Environment, "."), "Environment name cannot be empty or \".\"");
  // Looking up a stored name is not held to the new rule.
  EXPECT_EQ(name_refusal(NameKind::User, "ad\xE2\x80\xAEmin"), std::nullopt);
  EXPECT_EQ(name_refusal(NameKind::Project, "a\nb"), std::nullopt);
}

TEST(NameCheckTest, NewNamesMayHoldNoFormatCharacter) {
  // Every one is invisible or changes how its neighbours show, so "bo\u200bb" would list as a
  // second "bob".
  const struct {
    const char* label;
    std::string name;
  } refused[] = {
      {"zero width space", "bo\u200Bb"},
      {"zero width non-joiner", "bo\u200Cb"},
      {"zero width joiner", "bo\u200Db"},
      {"left-to-right mark", "\u200Ebob"},
      {"right-to-left mark", "bob\u200F"},
      {"arabic letter mark", "bo\u061Cb"},
      {"word joiner", "bo\u2060b"},
      {"invisible times", "b\u2062ob"},
      {"byte order mark", "\uFEFFbob"},
      {"soft hyphen", "bo\u00ADb"},
      {"arabic number sign", "\u0600bob"},
      {"mongolian vowel separator", "bo\u180Eb"},
      {"interlinear annotation anchor", "bo\uFFF9b"},
      {"language tag", "bob\U000E0001"},
      {"tag latin small letter a", "bob\U000E0061"},
  };
  // SCOPED_TRACE adds the label to any failure below, since the names print poorly.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(has_misleading_characters(c.name));
    EXPECT_EQ(new_name_refusal(NameKind::User, c.name), "User name contains invalid characters");
    EXPECT_EQ(new_name_refusal(NameKind::Project, c.name), "Project name contains invalid characters");
    EXPECT_EQ(new_name_refusal(NameKind::Environment, c.name),
              "Environment name contains invalid characters");
    // A name stored before the rule still opens and can be removed.
    EXPECT_EQ(name_refusal(NameKind::User, c.name), std::nullopt);
  }
  // Visible characters and spaces beside them pass, as do code points not assigned yet.
  const struct {
    const char* label;
    std::string name;
  } passed[] = {
      {"hair space", "bo\u200Ab"},   {"hyphen", "bo\u2010b"},    {"unassigned", "bo\u2065b"},
      {"arabic letter", "\u0628ob"}, {"emoji", "bob\U0001F600"}, {"combining acute", "bo\u0301b"},
  };
  for (const auto& c : passed) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(has_misleading_characters(c.name));
    EXPECT_EQ(new_name_refusal(NameKind::User, c.name), std::nullopt);
  }
}

// Only A to Z fold to a to z: accented capitals stay different, and a trailing space makes the
// names differ.
TEST(NameCheckTest, ManifestNamesFoldOnlyAsciiLetters) {
  EXPECT_TRUE(names_match("Payments", "PAYMENTS"));
  EXPECT_TRUE(names_match("", ""));
  EXPECT_FALSE(names_match("ÉTÉ", "été"));
  EXPECT_FALSE(names_match("Payments", "Payments "));
  EXPECT_FALSE(names_match("a", "b"));
  EXPECT_FALSE(names_match("[", "{"));  // '[' + 32 is '{': only A to Z fold
}

// Full mapping means a result can be longer than its input, and a capital sigma at the end of a
// word becomes the final form; "ΣΑΣ ΟΔΟΣ" shows this happens per word.
TEST(UnicodeTextTest, LowerCaseIsTheFullDefaultMapping) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Payments", "payments"},
      {"ÄRGER", "ärger"},
      {"\u0130stanbul", "i\u0307stanbul"},  // one character becomes two
      {"ΟΔΟΣ", "οδος"},                     // final sigma
      {"ΣΑΣ ΟΔΟΣ", "σας οδος"},
      {"", ""},
      {"already lower", "already lower"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::lower_case(c.in), c.out) << c.in;
  }
  // The code points are spelled out so that the final sigma, U+03C2, is checked exactly and not
  // just by how it looks.
  EXPECT_EQ(base::lower_case("ΟΔΟΣ"), "\u03bf\u03b4\u03bf\u03c2");
}

// Only White_Space characters are cut, and only at both ends: inner spaces stay and a string of
// spaces becomes empty.
TEST(UnicodeTextTest, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(base::trim_white_space("  Billing  "), "Billing");
  EXPECT_EQ(base::trim_white_space("\t\n\u00a0\u2003Billing\u3000"), "Billing");
  EXPECT_EQ(base::trim_white_space("a b"), "a b");
  EXPECT_EQ(base::trim_white_space("   "), "");
  EXPECT_EQ(base::trim_white_space("\u200bx"), "\u200bx");  // zero-width space is not White_Space
}

}  // namespace
}  // namespace tavrenok::vault
