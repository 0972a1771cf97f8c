#pragma once

// One call of the page through the command bridge, and the one answer it gets.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "base/call_body.hpp"
#include "base/secret_wipe.hpp"

namespace tavrenok::shell {

// Header names as the page gave them.
using CallHeaders = std::map<std::string, std::string>;

struct Call {
  std::string name;  // exactly as the page sent it
  base::CallBody body;
  CallHeaders headers;
};

// A success value (compact JSON text, or bytes that reach the page as a Uint8Array), or an
// error value (JSON text; every error of this program is a JSON string). A reply may carry a
// decrypted document, so its value is wiped when the reply goes.
struct Reply {
  bool ok = false;
  std::variant<std::string, std::vector<std::uint8_t>> value;

  Reply() = default;
  Reply(bool succeeded, std::variant<std::string, std::vector<std::uint8_t>> answer)
      : ok(succeeded), value(std::move(answer)) {}
  Reply(const Reply&) = default;
  Reply(Reply&&) noexcept = default;
  Reply& operator=(const Reply& other) {
    if (this != &other) {
      wipe_value();
      ok = other.ok;
      value = other.value;
    }
    return *this;
  }
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      wipe_value();
      ok = other.ok;
      value = std::move(other.value);
    }
    return *this;
  }
  ~Reply() { wipe_value(); }

  static Reply success_json(std::string json) { return {true, std::move(json)}; }
  static Reply success_bytes(std::vector<std::uint8_t> bytes) { return {true, std::move(bytes)}; }
  // An error whose value is `message` as one JSON string. A message may quote a file name
  // that is not UTF-8; its stray bytes become U+FFFD rather than throwing, so the call is
  // still answered with the text.
  static Reply error_text(const std::string& message) {
    return {false, nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  }

 private:
  // std::get_if rather than std::visit, which may throw.
  void wipe_value() noexcept {
    if (auto* text = std::get_if<std::string>(&value)) base::wipe(*text);
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) base::wipe(*bytes);
  }
};

// Answers one call exactly once; the sink the bridge gives it may be called from any thread
// and hands the answer to the main loop. A responder dropped without answering rejects the call, so no call
// is lost.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;

  Responder() = default;
  Responder(std::string call_name, Sink sink);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void respond(Reply reply);
  void resolve_json(std::string json) { respond(Reply::success_json(std::move(json))); }
  void reject(const std::string& message) { respond(Reply::error_text(message)); }

  bool answered() const { return !state_; }

 private:
  struct State {
    std::string call_name;
    Sink sink;
  };
  void drop();

  std::unique_ptr<State> state_;
};

}  // namespace tavrenok::shell
