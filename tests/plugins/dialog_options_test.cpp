/*
 * Checks the parsers that turn a page's dialog request JSON into typed options, and the helpers
 * that shape a dialog's answer. Each parser returns a result read through ok() and error(), and
 * every refusal is compared as exact text. The theme table sends the same JSON through both
 * parsers, so the two must agree. chosen_paths_reply turns picked paths into a Reply holding JSON
 * text, and filter_patterns turns a filter's extensions into glob patterns.
 */
#include "shell/plugins/dialog_options.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tavrenok::shell::plugins {
namespace {

using Json = nlohmann::json;
using Labels = std::vector<std::string>;

// One table row: the "buttons" JSON to add, then either the labels expected on success or the
// exact refusal text. Only empty labels send a row down the refusal branch.
struct ButtonsCase {
  const char* buttons;  // JSON text of "buttons"; nullptr: absent
  Labels labels;        // empty: refused with `error`
  const char* error;
};

class MessageButtons : public testing::TestWithParam<ButtonsCase> {};

TEST_P(MessageButtons, ReadsEveryForm) {
  const ButtonsCase& c = GetParam();
  // The message is always valid, so any refusal can come only from "buttons".
  Json args{{"message", "Delete?"}};
  if (c.buttons != nullptr) {
    args["buttons"] = Json::parse(c.buttons);
  }
  const auto parsed = parse_message_options(args);
  if (!c.labels.empty()) {
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->buttons, c.labels);
  } else {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// Absent and null both give a lone "Ok". A set name such as "YesNoCancel" expands to its labels in
// order. An object keyed by a set name relabels the whole set, while lower-case keys rename single
// buttons and come out in yes, no, cancel order whatever the key order: the no, cancel, yes row
// gives Delete, Keep, Later. An array is used as given. An unknown set, a wrong label count, an
// empty array, an unknown key and a number are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageButtons,
    testing::Values(
        ButtonsCase{nullptr, {"Ok"}, nullptr}, ButtonsCase{"null", {"Ok"}, nullptr},
        ButtonsCase{R"("OkCancel")", {"Ok", "Cancel"}, nullptr},
        ButtonsCase{R"("YesNo")", {"Yes", "No"}, nullptr},
        ButtonsCase{R"("YesNoCancel")", {"Yes", "No", "Cancel"}, nullptr},
        ButtonsCase{R"({"OkCancel": ["Send", "Back"]})", {"Send", "Back"}, nullptr},
        ButtonsCase{R"({"Ok": "Fine"})", {"Fine"}, nullptr},
        ButtonsCase{R"({"yes": "Delete", "no": "Keep"})", {"Delete", "Keep"}, nullptr},
        ButtonsCase{
            R"({"no": "Keep", "cancel": "Later", "yes": "Delete"})", {"Delete", "Keep", "Later"}, nullptr},
        ButtonsCase{R"({"ok": "Go", "cancel": "Stop"})", {"Go", "Stop"}, nullptr},
        ButtonsCase{R"(["A", "B", "C"])", {"A", "B", "C"}, nullptr},
        ButtonsCase{R"("Maybe")", {}, "Invalid dialog options: unknown buttons \"Maybe\""},
        ButtonsCase{R"({"YesNo": ["Only one"]})", {}, "Invalid dialog options: \"YesNo\" needs 2 labels"},
        ButtonsCase{R"([])", {}, "Invalid dialog options: \"buttons\" not understood"},
        ButtonsCase{
            R"({"yes": "Y", "maybe": "M"})", {}, "Invalid dialog options: \"buttons\" not understood"},
        ButtonsCase{"3", {}, "Invalid dialog options: \"buttons\" not understood"}));

TEST(ParseMessageOptions, ReadsMessageTitleAndKind) {
  const auto parsed =
      parse_message_options(Json{{"message", "Saved"}, {"title", "Export"}, {"kind", "warning"}});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->message, "Saved");
  EXPECT_EQ(parsed->title, "Export");
  EXPECT_EQ(parsed->kind, MessageKind::Warning);
  EXPECT_EQ(parse_message_options(Json{{"message", "x"}, {"title", nullptr}})->title, std::nullopt);
  EXPECT_EQ(parse_message_options(Json{{"title", "x"}}).error(),
            "Invalid dialog options: \"message\" must be a string");
  EXPECT_EQ(parse_message_options(Json{{"message", "x"}, {"kind", "fatal"}}).error(),
            "Invalid dialog options: \"kind\" must be \"info\", \"warning\" or \"error\"");
}

TEST(ParseFileDialogOptions, ReadsEveryMemberAndDefaults) {
  // The space in defaultPath is kept, "canCreateDirectories": null falls back to true, and
  // ".JSONC" loses its leading dot but keeps its case.
  const auto parsed = parse_file_dialog_options(Json::parse(R"({
    "title": "Import", "defaultPath": "/home/u/a b", "directory": false, "multiple": true,
    "filters": [{"name": "JSON", "extensions": ["json", ".JSONC"]}], "canCreateDirectories": null})"));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->title, "Import");
  EXPECT_EQ(parsed->default_path, "/home/u/a b");
  EXPECT_TRUE(parsed->multiple);
  EXPECT_FALSE(parsed->directory);
  EXPECT_TRUE(parsed->can_create_directories);
  ASSERT_EQ(parsed->filters.size(), 1U);
  EXPECT_EQ(parsed->filters[0].name, "JSON");
  EXPECT_EQ(parsed->filters[0].extensions, (Labels{"json", "JSONC"}));

  // Json() is null and reads as no options at all, giving the defaults; an array is refused
  // instead, as the next test shows.
  const auto defaults = parse_file_dialog_options(Json());
  ASSERT_TRUE(defaults.ok());
  EXPECT_FALSE(defaults->directory);
  EXPECT_TRUE(defaults->filters.empty());
}

TEST(ParseFileDialogOptions, RefusesMembersOfTheWrongKind) {
  EXPECT_EQ(parse_file_dialog_options(Json{{"directory", "yes"}}).error(),
            "Invalid dialog options: \"directory\" must be true or false");
  EXPECT_EQ(parse_file_dialog_options(Json{{"defaultPath", 3}}).error(),
            "Invalid dialog options: \"defaultPath\" must be a string");
  EXPECT_EQ(parse_file_dialog_options(Json{{"filters", {{{"name", "x"}}}}}).error(),
            "Invalid dialog options: a filter needs a \"name\" and a list of \"extensions\"");
  EXPECT_EQ(parse_file_dialog_options(Json::array()).error(),
            "Invalid dialog options: \"options\" must be an object");
}

// The page names its theme; a dialog of a page that names none is drawn dark, as the page
// starts.
TEST(DialogTheme, IsThePagesOwnAndDarkWhenNotGiven) {
  struct Case {
    const char* theme;  // JSON text of the member; nullptr: no member
    std::optional<DialogTheme> parsed;
  };
  // Only the exact lower-case words pass. "Light", an empty string, a boolean and an array are all
  // refused, while absent and null give Dark.
  const Case cases[] = {
      {nullptr, DialogTheme::Dark},     {"null", DialogTheme::Dark},
      {R"("dark")", DialogTheme::Dark}, {R"("light")", DialogTheme::Light},
      {R"("Light")", std::nullopt},     {R"("")", std::nullopt},
      {"true", std::nullopt},           {R"(["light"])", std::nullopt},
  };
  const std::string refusal = "Invalid dialog options: \"theme\" must be \"dark\" or \"light\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme ? c.theme : "no theme");
    // An empty object is a valid file dialog request, and the message request carries a valid
    // message and buttons, so only the theme can make either fail.
    Json file = Json::object();
    Json message{{"message", "Remove it?"}, {"buttons", "YesNo"}};
    if (c.theme != nullptr) {
      file["theme"] = Json::parse(c.theme);
      message["theme"] = Json::parse(c.theme);
    }
    const auto file_options = parse_file_dialog_options(file);
    const auto message_options = parse_message_options(message);
    if (c.parsed) {
      ASSERT_TRUE(file_options.ok()) << file_options.error();
      ASSERT_TRUE(message_options.ok()) << message_options.error();
      EXPECT_EQ(file_options->theme, *c.parsed);
      EXPECT_EQ(message_options->theme, *c.parsed);
    } else {
      EXPECT_EQ(file_options.error(), refusal);
      EXPECT_EQ(message_options.error(), refusal);
    }
  }
}

TEST(ChosenPathsReply, AnswersNothingOnePathOrTheList) {
  const std::vector<std::string> two{"/home/a b/ünï.json", "/tmp/x"};
  // With multiple off, no choice answers JSON null, and otherwise only the first path is answered,
  // as a JSON string. With multiple on, the whole list becomes a JSON array, which is empty when
  // nothing was chosen.
  EXPECT_EQ(std::get<std::string>(chosen_paths_reply({}, false).value), "null");
  EXPECT_EQ(std::get<std::string>(chosen_paths_reply(two, false).value), "\"/home/a b/ünï.json\"");
  EXPECT_EQ(std::get<std::string>(chosen_paths_reply(two, true).value),
            "[\"/home/a b/ünï.json\",\"/tmp/x\"]");
  EXPECT_EQ(std::get<std::string>(chosen_paths_reply({}, true).value), "[]");
}

TEST(ChosenPathsReply, ANameThatIsNotUtf8FailsTheCall) {
  for (const bool multiple : {false, true}) {
    // The path holds a byte that is not UTF-8, so it cannot become JSON text. In both modes the
    // reply has ok false, and its value is the error message as a JSON string.
    const Reply reply = chosen_paths_reply({"/tmp/caf\xe9.json"}, multiple);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(std::get<std::string>(reply.value), "\"The chosen path's name is not UTF-8 text\"");
  }
}

// Each letter becomes a bracket class of both cases, and "*." is put in front, except that a lone
// "*" stays as it is. Each bracket of "a[1]" is wrapped in its own class so it matches literally,
// and the dot inside "tar.gz" stays between the parts.
TEST(FilterPatterns, MatchExtensionsInAnyLetterCase) {
  EXPECT_EQ(filter_patterns(FileFilter{.name = "x", .extensions = {"json", "*", "tar.gz", "a[1]"}}),
            (Labels{"*.[jJ][sS][oO][nN]", "*", "*.[tT][aA][rR].[gG][zZ]", "*.[aA][[]1[]]"}));
}

}  // namespace
}  // namespace tavrenok::shell::plugins
