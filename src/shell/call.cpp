/*
 * Responder keeps its call name and sink in one heap State, so a moved-from or answered responder
 * holds none and its sink runs at most once.
 */
#include "shell/call.hpp"

namespace tavrenok::shell {

Responder::Responder(std::string call_name, Sink sink)
    : state_(std::make_unique<State>(State{std::move(call_name), std::move(sink)})) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // Assigning over an unanswered responder rejects its call first.
    drop();
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() { drop(); }

void Responder::respond(Reply reply) {
  if (!state_) return;
  // Cleared before the sink runs, so the responder counts as answered even if the sink throws.
  const std::unique_ptr<State> state = std::move(state_);
  state->sink(std::move(reply));
}

void Responder::drop() {
  if (state_) respond(Reply::error_text("Command " + state_->call_name + " gave no reply"));
}

}  // namespace tavrenok::shell
