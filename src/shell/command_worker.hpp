#pragma once

// The program's own commands run here, off the main loop, so the window keeps drawing (a
// busy state, say) while a command derives a key or re-seals a vault. One thread runs the
// calls one at a time, in the order they arrived; each call's responder hands its reply
// back to the main loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/call.hpp"

typedef struct _GThreadPool GThreadPool;

namespace tavrenok::shell {

// The program's own commands. Returns the reply, or nullopt for a name it does not know.
// The body is handed over mutable so the handler can wipe the secrets it carried once it has answered.
using CommandHandler = std::function<std::optional<Reply>(std::string_view name, base::CallBody& body)>;

class CommandWorker {
 public:
  explicit CommandWorker(CommandHandler handler);
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;
  // Runs every call already queued to its end before it returns: a store the page asked
  // for just before the window closed still completes.
  ~CommandWorker();

  // Returns at once. The handler's reply, or "Command {} not found" when the handler does
  // not know the name, answers `responder` on the worker thread.
  void submit(std::string name, base::CallBody body, Responder responder);

 private:
  struct Job;
  static void run(void* job, void* worker);

  CommandHandler handler_;
  GThreadPool* pool_ = nullptr;
};

}  // namespace tavrenok::shell
