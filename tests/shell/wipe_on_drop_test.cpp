// Secrets that pass through the shell's command path leave no copy in freed memory. This test
// program replaces the global operator delete: while a watch is on, every block handed back is
// searched for a marker text before it is freed.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "shell/call.hpp"
#include "shell/command_worker.hpp"
#include "shell/permission_grant.hpp"
#include "shell/plugins/background_work.hpp"
#include "shell/plugins/fs_plugin.hpp"
#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace {

constexpr std::string_view kMarker = "correct horse battery staple 7f3a9c41";

std::atomic<bool> watching{false};
std::atomic<int> freed_with_marker{0};

void inspect(void* block) noexcept {
  if (block == nullptr || !watching.load()) return;
  const std::string_view bytes(static_cast<const char*>(block), malloc_usable_size(block));
  if (bytes.find(kMarker) != std::string_view::npos) ++freed_with_marker;
}

}  // namespace

// new is replaced too, so that every block handed to free came from malloc. An optimised build
// inlines delete into callers it still takes to call the library's new, hence the pragma.
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  inspect(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  inspect(block);
  std::free(block);
}
#pragma GCC diagnostic pop

namespace tavrenok::shell {
namespace {

using testing_support::read_all;
using testing_support::TempFolder;
using testing_support::write_plain;

// How many freed blocks still held the marker while `drop` ran.
int freed_copies_during(const std::function<void()>& drop) {
  freed_with_marker = 0;
  watching = true;
  drop();
  watching = false;
  return freed_with_marker.load();
}

std::string secret_text() { return "{\"Password\":\"" + std::string(kMarker) + "\"}"; }

// Waits for the plug-ins' worker to have finished, and dropped, every job queued before.
void wait_for_plugin_work() {
  std::promise<void> done;
  plugins::run_in_background([&done] { done.set_value(); });
  done.get_future().wait();
}

Reply call_fs(const std::string& command, base::CallBody body, CallHeaders headers) {
  static const ScopeList every_path{{nlohmann::json{{"path", "**"}}}, {}};
  const Plugin plugin = plugins::fs_plugin();
  std::promise<Reply> answer;
  auto answered = answer.get_future();
  const std::string key = "plugin:fs|" + command;
  PluginCall call{key, command, std::move(body), std::move(headers), &every_path, "main"};
  plugin.commands.at(command)(std::move(call),
                              Responder(key, [&answer](Reply reply) { answer.set_value(std::move(reply)); }));
  return answered.get();
}

// Without this the other tests would pass for want of a watch that sees anything.
TEST(WipeOnDrop, TheWatchSeesAnUnwipedTextBeingFreed) {
  std::optional<std::string> plain(secret_text());
  EXPECT_EQ(freed_copies_during([&] { plain.reset(); }), 1);
}

TEST(WipeOnDrop, AReplyOfTheProgramsOwnCommandsIsWipedWhenTheCallerDropsIt) {
  std::optional<Reply> reply;
  {
    CommandWorker worker([](std::string_view, base::CallBody&) -> std::optional<Reply> {
      return Reply::success_json(secret_text());
    });
    worker.submit("get_config", nlohmann::json::object(),
                  Responder("get_config", [&reply](Reply answer) { reply = std::move(answer); }));
  }
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(std::get<std::string>(reply->value), secret_text());
  EXPECT_EQ(freed_copies_during([&] { reply.reset(); }), 0);
}

TEST(WipeOnDrop, AReplyOverwrittenByAnotherIsWiped) {
  Reply text = Reply::success_json(secret_text());
  EXPECT_EQ(freed_copies_during([&] { text = Reply::success_bytes({1, 2, 3}); }), 0);
  Reply bytes = Reply::success_bytes(std::vector<std::uint8_t>(kMarker.begin(), kMarker.end()));
  EXPECT_EQ(freed_copies_during([&] { bytes = Reply::error_text("gone"); }), 0);
}

TEST(WipeOnDrop, AnExportWrittenByTheFsPluginLeavesNoCopyOfItsText) {
  TempFolder folder;
  const std::string text = secret_text();
  std::vector<std::uint8_t> body(text.begin(), text.end());
  const auto path = folder / "appsettings.production.json";
  EXPECT_EQ(freed_copies_during([&] {
              const Reply reply = call_fs("write_text_file", std::move(body), {{"path", path}});
              EXPECT_TRUE(reply.ok);
              wait_for_plugin_work();
            }),
            0);
  EXPECT_EQ(read_all(path), text);
}

TEST(WipeOnDrop, AFileReadForThePageLeavesNoCopyOnceItsReplyIsDropped) {
  TempFolder folder;
  const auto path = folder / "import.json";
  write_plain(path, secret_text());
  EXPECT_EQ(freed_copies_during([&] {
              const Reply reply = call_fs("read_text_file", nlohmann::json{{"path", path}}, {});
              EXPECT_TRUE(reply.ok);
              wait_for_plugin_work();
            }),
            0);
}

}  // namespace
}  // namespace tavrenok::shell
