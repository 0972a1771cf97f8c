#include "shell/command_worker.hpp"

#include <glib.h>

#include <memory>

#include "base/command_texts.hpp"

namespace tavrenok::shell {

struct CommandWorker::Job {
  std::string name;
  base::CallBody body;
  Responder responder;
};

CommandWorker::CommandWorker(CommandHandler handler) : handler_(std::move(handler)) {
  // One exclusive thread: the calls never overlap and keep their order, as the session's
  // commands expect. A pool of one without a sort function takes its jobs first in, first out.
  pool_ = g_thread_pool_new(&CommandWorker::run, this, 1, TRUE, nullptr);
}

CommandWorker::~CommandWorker() { g_thread_pool_free(pool_, FALSE, TRUE); }

void CommandWorker::submit(std::string name, base::CallBody body, Responder responder) {
  g_thread_pool_push(pool_, new Job{std::move(name), std::move(body), std::move(responder)}, nullptr);
}

void CommandWorker::run(void* data, void* worker_data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  const auto& worker = *static_cast<CommandWorker*>(worker_data);
  try {
    std::optional<Reply> reply = worker.handler_ ? worker.handler_(job->name, job->body) : std::nullopt;
    job->responder.respond(reply ? std::move(*reply) : Reply::error_text(base::command_not_found(job->name)));
  } catch (...) {
    // Nothing of the call is logged: its body may hold a passphrase. The responder still
    // answers, rejecting the call as it is dropped.
  }
}

}  // namespace tavrenok::shell
