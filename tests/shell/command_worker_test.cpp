#include "shell/command_worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavrenok::shell {
namespace {

// The replies in the order they were given, and the thread each command ran on.
struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> replies;
  std::vector<std::thread::id> threads;
  bool released = false;

  Responder responder(const std::string& name) {
    return Responder(name, [this](Reply reply) {
      const std::lock_guard lock(mutex);
      replies.push_back(std::get<std::string>(reply.value));
      changed.notify_all();
    });
  }
  void release() {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  void wait_for_replies(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return replies.size() >= count; });
  }
};

TEST(CommandWorker, RunsTheCallsOffTheCallersThreadOneAtATimeAndAnswersInTheOrderOfTheCalls) {
  Record record;
  int running = 0;
  int most_at_once = 0;
  CommandWorker worker([&](std::string_view name, base::CallBody&) -> std::optional<Reply> {
    std::unique_lock lock(record.mutex);
    record.threads.push_back(std::this_thread::get_id());
    most_at_once = std::max(most_at_once, ++running);
    // The first command is slow: it holds the worker until the test lets it go.
    if (name == "slow") record.changed.wait(lock, [&] { return record.released; });
    --running;
    if (name == "unknown") return std::nullopt;
    return Reply::success_json('"' + std::string(name) + '"');
  });

  const std::vector<std::string> calls = {"slow", "a", "unknown", "b", "c"};
  // Every call is taken while the slow one still runs: the caller is never held up.
  for (const std::string& name : calls) worker.submit(name, nlohmann::json::object(), record.responder(name));
  {
    const std::lock_guard lock(record.mutex);
    EXPECT_TRUE(record.replies.empty());
  }
  record.release();
  record.wait_for_replies(calls.size());

  EXPECT_EQ(record.replies, (std::vector<std::string>{"\"slow\"", "\"a\"", "\"Command unknown not found\"",
                                                      "\"b\"", "\"c\""}));
  EXPECT_EQ(most_at_once, 1);
  ASSERT_EQ(record.threads.size(), calls.size());
  for (const auto& id : record.threads) {
    EXPECT_EQ(id, record.threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(CommandWorker, CallsStillQueuedWhenItEndsAreRunAndAnswered) {
  Record record;
  {
    CommandWorker worker([&](std::string_view name, base::CallBody&) -> std::optional<Reply> {
      if (name == "slow") {
        std::unique_lock lock(record.mutex);
        record.changed.wait(lock, [&] { return record.released; });
      }
      return Reply::success_json("null");
    });
    for (const char* name : {"slow", "store_config", "store_config"})
      worker.submit(name, nlohmann::json::object(), record.responder(name));
    record.release();
  }
  const std::lock_guard lock(record.mutex);
  EXPECT_EQ(record.replies.size(), 3U);
}

// A call that never ends (a read of a pipe nobody writes, say) does not hold the worker's end:
// the end returns while the call still runs, the calls behind it are rejected unrun, and the
// stuck call is still answered once it ends. The record outlives the worker, as the handler's
// state outlives it in the program.
TEST(CommandWorker, EndsWithinItsBoundWhileACallIsStuckAndRejectsTheCallsBehindIt) {
  auto record = std::make_shared<Record>();
  std::optional<CommandWorker> worker;
  worker.emplace([record](std::string_view name, base::CallBody&) -> std::optional<Reply> {
    std::unique_lock lock(record->mutex);
    record->threads.push_back(std::this_thread::get_id());
    record->changed.notify_all();
    if (name == "stuck") record->changed.wait(lock, [&] { return record->released; });
    return Reply::success_json('"' + std::string(name) + '"');
  });
  worker->submit("stuck", nlohmann::json::object(), record->responder("stuck"));
  worker->submit("store_config", nlohmann::json::object(), record->responder("store_config"));
  {
    std::unique_lock lock(record->mutex);
    record->changed.wait(lock, [&] { return !record->threads.empty(); });
  }
  EXPECT_FALSE(worker->finish_within(std::chrono::milliseconds(50)));

  // The end runs beside the test, so that a worker that waits for the stuck call fails the
  // test instead of hanging it.
  std::mutex ended_mutex;
  std::condition_variable ended_changed;
  bool ended = false;
  std::thread ender([&] {
    worker.reset();
    const std::lock_guard lock(ended_mutex);
    ended = true;
    ended_changed.notify_all();
  });
  bool ended_in_time = false;
  {
    std::unique_lock lock(ended_mutex);
    ended_in_time = ended_changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
  }
  EXPECT_TRUE(ended_in_time) << "the worker's end waited for a call that does not end";
  {
    const std::lock_guard lock(record->mutex);
    if (ended_in_time) {
      EXPECT_EQ(record->replies, std::vector<std::string>{"\"Command store_config gave no reply\""});
    }
    EXPECT_EQ(record->threads.size(), 1U) << "a call behind the stuck one ran";
  }
  record->release();
  ender.join();
  record->wait_for_replies(2);
  const std::lock_guard lock(record->mutex);
  EXPECT_EQ(record->replies.back(), "\"stuck\"");
}

TEST(CommandWorker, FinishesWithinItsBoundOnceTheQueuedCallsHaveBeenAnswered) {
  Record record;
  CommandWorker worker([&](std::string_view name, base::CallBody&) -> std::optional<Reply> {
    if (name == "slow") {
      std::unique_lock lock(record.mutex);
      record.changed.wait(lock, [&] { return record.released; });
    }
    return Reply::success_json("null");
  });
  EXPECT_TRUE(worker.finish_within(std::chrono::milliseconds(0)));
  for (const char* name : {"slow", "get_config"})
    worker.submit(name, nlohmann::json::object(), record.responder(name));
  EXPECT_FALSE(worker.finish_within(std::chrono::milliseconds(0)));
  record.release();
  EXPECT_TRUE(worker.finish_within(std::chrono::seconds(30)));
  const std::lock_guard lock(record.mutex);
  EXPECT_EQ(record.replies.size(), 2U);
}

TEST(CommandWorker, ACommandThatThrowsStillHasItsCallAnswered) {
  Record record;
  {
    CommandWorker worker([](std::string_view, base::CallBody&) -> std::optional<Reply> {
      throw std::runtime_error("broken");
    });
    worker.submit("get_config", nlohmann::json::object(), record.responder("get_config"));
  }
  EXPECT_EQ(record.replies, std::vector<std::string>{"\"Command get_config gave no reply\""});
}

}  // namespace
}  // namespace tavrenok::shell
