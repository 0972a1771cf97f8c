/*
 * Drives fs plugin commands end to end. call_fs_with builds a PluginCall, hands it to the
 * command's handler together with a Responder, and blocks on a promise until the handler answers.
 * Every call runs under a scope that admits any path, so refusals here come from the operations
 * themselves. Replies hold either JSON text or raw bytes, read with std::get.
 */
#include "shell/plugins/fs_plugin.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "shell/permission_grant.hpp"
#include "shell/plugins/fs_operations.hpp"
#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace tavrenok::shell::plugins {
namespace {

using testing_support::read_all;
using testing_support::TempFolder;
using testing_support::write_plain;

// Runs one fs command as the bridge would hand it over and waits for its one answer.
Reply call_fs_with(const std::string& command, base::CallBody args, CallHeaders headers) {
  // It is static so the pointer stored in each call stays valid for the rest of the run.
  static const ScopeList every_path{{nlohmann::json{{"path", "**"}}}, {}};
  const Plugin plugin = fs_plugin();
  std::promise<Reply> answer;
  auto answered = answer.get_future();
  // The key joins the plugin and command names, and the call and its Responder share it.
  const std::string key = "plugin:fs|" + command;
  PluginCall call{key, command, std::move(args), std::move(headers), &every_path, "main"};
  plugin.commands.at(command)(std::move(call),
                              Responder(key, [&answer](Reply reply) { answer.set_value(std::move(reply)); }));
  // get() blocks until the Responder's callback sets the promise.
  return answered.get();
}

Reply call_fs(const std::string& command, nlohmann::json args) {
  return call_fs_with(command, std::move(args), {});
}

// What Download does when the export folder holds a planted link under the file's name.
TEST(FsPluginWriteTextFile, ReplacesALinkAtThePathInsteadOfWritingThroughIt) {
  const TempFolder folder;
  const TempFolder elsewhere;
  write_plain(elsewhere / "notes.txt", "the user's own file");
  const auto path = folder / "appsettings production.json";
  std::filesystem::create_symlink(elsewhere / "notes.txt", path);
  const std::string text = R"({"Password": "hunter2"})";
  // The body carries the file's bytes, and the path goes in a header with its space written as
  // %20. That path must resolve to the file whose name has the space.
  const Reply reply = call_fs_with("write_text_file", std::vector<std::uint8_t>(text.begin(), text.end()),
                                   {{"path", folder.path().string() + "/appsettings%20production.json"}});
  ASSERT_TRUE(reply.ok) << std::get<std::string>(reply.value);
  // The link was replaced by a regular file holding the new text, and its former target is
  // unchanged.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_all(path), text);
  EXPECT_EQ(read_all(elsewhere / "notes.txt"), "the user's own file");
}

TEST(FsPluginReadDir, AFolderHoldingANameThatIsNotUtf8FailsWithItsOwnText) {
  const TempFolder folder;
  write_plain(folder / "caf\xe9.json", "{}");
  const Reply reply = call_fs("read_dir", {{"path", folder.path().string()}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(
      std::get<std::string>(reply.value),
      nlohmann::json("Cannot read folder " + folder.path().string() + ": an entry's name is not UTF-8 text")
          .dump());
}

TEST(FsPluginReadDir, ListsAFolderOfUtf8Names) {
  const TempFolder folder;
  write_plain(folder / "ünï.json", "{}");
  const Reply reply = call_fs("read_dir", {{"path", folder.path().string()}});
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(
      nlohmann::json::parse(std::get<std::string>(reply.value)),
      nlohmann::json::parse(R"([{"name":"ünï.json","isDirectory":false,"isFile":true,"isSymlink":false}])"));
}

// The files are sparse: their size is set, nothing is written.
TEST(FsPluginRead, BothReadersRefuseAFileOverTheLimitNamingFileAndLimit) {
  const TempFolder folder;
  struct Case {
    const char* command;
    std::uintmax_t size;
    bool refused;
  };
  for (const Case& c :
       {Case{"read_file", kReadFileLimit, false}, Case{"read_file", kReadFileLimit + 1, true},
        Case{"read_text_file", kReadFileLimit, false}, Case{"read_text_file", kReadFileLimit + 1, true}}) {
    SCOPED_TRACE(std::string(c.command) + " of " + std::to_string(c.size) + " bytes");
    const auto file = folder / "large.json";
    // Writing empty text first creates or empties the file, so each row starts from the same state
    // before resize_file sets its size.
    write_plain(file, "");
    std::filesystem::resize_file(file, c.size);
    const Reply reply = call_fs(c.command, {{"path", file}});
    if (c.refused) {
      ASSERT_FALSE(reply.ok);
      EXPECT_EQ(std::get<std::string>(reply.value),
                nlohmann::json("Cannot read file " + file + ": larger than the limit of 16 MiB").dump());
    } else {
      ASSERT_TRUE(reply.ok);
      EXPECT_EQ(std::get<std::vector<std::uint8_t>>(reply.value).size(), c.size);
    }
  }
}

}  // namespace
}  // namespace tavrenok::shell::plugins
