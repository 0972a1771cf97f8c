#include "shell/command_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/command_texts.hpp"

namespace tavrenok::shell {

namespace {

struct Job {
  std::string name;
  base::CallBody body;
  Responder responder;
};

}  // namespace

struct CommandWorker::Queue {
  explicit Queue(CommandHandler h) : handler(std::move(h)) {}

  CommandHandler handler;
  std::mutex mutex;
  std::condition_variable arrived;   // a job, or the end
  std::condition_variable answered;  // a job has been answered
  std::deque<Job> jobs;
  bool running = false;  // a job is with the handler
  bool ending = false;   // no more jobs are taken once the queue is empty

  bool idle() const { return jobs.empty() && !running; }
};

CommandWorker::CommandWorker(CommandHandler handler)
    : queue_(std::make_shared<Queue>(std::move(handler))), thread_(&CommandWorker::run, queue_) {}

CommandWorker::~CommandWorker() {
  const bool finished = finish_within(kCloseWait);
  std::deque<Job> unrun;
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->ending = true;
    // Behind a call that does not end: these are dropped, and their responders reject them.
    if (!finished) unrun.swap(queue_->jobs);
  }
  queue_->arrived.notify_all();
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void CommandWorker::submit(std::string name, base::CallBody body, Responder responder) {
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(Job{std::move(name), std::move(body), std::move(responder)});
  }
  queue_->arrived.notify_one();
}

bool CommandWorker::finish_within(std::chrono::milliseconds bound) {
  std::unique_lock lock(queue_->mutex);
  return queue_->answered.wait_for(lock, bound, [&] { return queue_->idle(); });
}

void CommandWorker::run(std::shared_ptr<Queue> queue) {
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->arrived.wait(lock, [&] { return !queue->jobs.empty() || queue->ending; });
    if (queue->jobs.empty()) return;
    Job job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    queue->running = true;
    lock.unlock();
    try {
      std::optional<Reply> reply = queue->handler ? queue->handler(job.name, job.body) : std::nullopt;
      job.responder.respond(reply ? std::move(*reply) : Reply::error_text(base::command_not_found(job.name)));
    } catch (...) {
      // Nothing of the call is logged: its body may hold a passphrase. The responder still
      // answers, rejecting the call as it is dropped.
    }
    {
      // Dropped here, so that an unanswered call has been rejected before the queue is idle.
      Job done = std::move(job);
    }
    lock.lock();
    queue->running = false;
    queue->answered.notify_all();
  }
}

}  // namespace tavrenok::shell
