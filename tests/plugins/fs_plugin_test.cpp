#include "shell/plugins/fs_plugin.hpp"

#include <gtest/gtest.h>

#include <future>

#include "plugins/temp_folder.hpp"
#include "shell/permission_grant.hpp"
#include "shell/plugins/fs_operations.hpp"

namespace tavrenok::shell::plugins {
namespace {

using testing_support::TempFolder;
using testing_support::write_plain;

// Runs one fs command as the bridge would hand it over and waits for its one answer.
Reply call_fs(const std::string& command, nlohmann::json args) {
  static const ScopeList every_path{{nlohmann::json{{"path", "**"}}}, {}};
  const Plugin plugin = fs_plugin();
  std::promise<Reply> answer;
  auto answered = answer.get_future();
  const std::string key = "plugin:fs|" + command;
  PluginCall call{key, command, std::move(args), {}, &every_path, "main"};
  plugin.commands.at(command)(std::move(call),
                              Responder(key, [&answer](Reply reply) { answer.set_value(std::move(reply)); }));
  return answered.get();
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
    write_plain(file, "");
    std::filesystem::resize_file(file, c.size);
    const Reply reply = call_fs(c.command, {{"path", file.string()}});
    if (c.refused) {
      ASSERT_FALSE(reply.ok);
      EXPECT_EQ(
          std::get<std::string>(reply.value),
          nlohmann::json("Cannot read file " + file.string() + ": larger than the limit of 16 MiB").dump());
    } else {
      ASSERT_TRUE(reply.ok);
      EXPECT_EQ(std::get<std::vector<std::uint8_t>>(reply.value).size(), c.size);
    }
  }
}

}  // namespace
}  // namespace tavrenok::shell::plugins
