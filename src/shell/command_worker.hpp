#pragma once

// The program's own commands run here, off the main loop, so the window keeps drawing (a
// busy state, say) while a command derives a key or re-seals a vault. One thread runs the
// calls one at a time, in the order they arrived; each call's responder hands its reply
// back to the main loop.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/call.hpp"

namespace tavrenok::shell {

// The program's own commands. Returns the reply, or nullopt for a name it does not know.
// The body is handed over mutable so the handler can wipe the secrets it carried once it has answered.
using CommandHandler = std::function<std::optional<Reply>(std::string_view name, base::CallBody& body)>;

// How long the calls still queued when the window closes may take: a store asked for just
// before the close still completes, and a call that never ends does not keep the process.
inline constexpr std::chrono::milliseconds kCloseWait{1000};

class CommandWorker {
 public:
  explicit CommandWorker(CommandHandler handler);
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;
  // Lets the calls already queued finish for up to kCloseWait. A call still running then is
  // left to its thread, which ends after it; the calls behind it are rejected unrun.
  ~CommandWorker();

  // Returns at once. The handler's reply, or "Command {} not found" when the handler does
  // not know the name, answers `responder` on the worker thread.
  void submit(std::string name, base::CallBody body, Responder responder);

  // Waits until every call submitted so far has been answered, for at most `bound`; whether
  // they all were.
  bool finish_within(std::chrono::milliseconds bound);

 private:
  struct Queue;
  static void run(std::shared_ptr<Queue> queue);

  // Shared with the thread, which may outlive the worker when a call never ends.
  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

}  // namespace tavrenok::shell
