/*
 * Checks that parse_fs_options reads the option object the file-system binding sends. The result
 * holds a shared recursive flag and mode plus the write options. Absent or null members become
 * defaults, and members of the wrong kind are refused with exact texts.
 */
#include "shell/plugins/fs_options.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell::plugins {
namespace {

using Json = nlohmann::json;

TEST(ParseFsOptions, ReadsEveryMemberTheBindingSends) {
  const auto parsed = parse_fs_options(
      Json::parse(R"({"recursive": true, "append": true, "create": false, "createNew": true, "mode": 384,
                      "baseDir": null, "encoding": "utf-8"})"));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_TRUE(parsed->recursive);
  EXPECT_TRUE(parsed->write.append);
  EXPECT_FALSE(parsed->write.create);
  EXPECT_TRUE(parsed->write.create_new);
  EXPECT_EQ(parsed->write.mode, 0600U);
  EXPECT_EQ(parsed->mode, 0600U);
}

TEST(ParseFsOptions, AbsentNullAndEmptyMeanTheDefaults) {
  // A null options value, an empty object and null members all yield the same defaults: create on,
  // the other flags off, and no mode.
  for (const char* text : {"null", "{}", R"({"recursive": null, "mode": null})"}) {
    const auto parsed = parse_fs_options(Json::parse(text));
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_FALSE(parsed->recursive);
    EXPECT_FALSE(parsed->write.append);
    EXPECT_TRUE(parsed->write.create);
    EXPECT_FALSE(parsed->write.create_new);
    EXPECT_EQ(parsed->write.mode, std::nullopt);
  }
}

struct RefusedCase {
  const char* options;
  const char* error;
};

class ParseFsOptionsRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ParseFsOptionsRefuses, WithAClearText) {
  const auto parsed = parse_fs_options(Json::parse(GetParam().options));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), GetParam().error);
}

// A mode must be a number from 0 to 0o7777, which is 4095, so -1 and 4096 are out of range. The
// string "0644" is refused rather than read as octal. A numeric baseDir is refused with a hint to
// give an absolute path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFsOptionsRefuses,
    testing::Values(
        RefusedCase{R"([])", "Invalid file options: \"options\" must be an object"},
        RefusedCase{R"({"recursive": "yes"})", "Invalid file options: \"recursive\" must be true or false"},
        RefusedCase{R"({"createNew": 1})", "Invalid file options: \"createNew\" must be true or false"},
        RefusedCase{R"({"mode": -1})",
                    "Invalid file options: \"mode\" must be permission bits from 0 to 0o7777"},
        RefusedCase{R"({"mode": 4096})",
                    "Invalid file options: \"mode\" must be permission bits from 0 to 0o7777"},
        RefusedCase{R"({"mode": "0644"})",
                    "Invalid file options: \"mode\" must be permission bits from 0 to 0o7777"},
        RefusedCase{R"({"baseDir": 11})",
                    "Invalid file options: base folders are not supported; give an absolute path"}));

}  // namespace
}  // namespace tavrenok::shell::plugins
