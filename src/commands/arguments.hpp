#pragma once

// Decoding of a call's argument body into the texts a command takes.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/call_body.hpp"
#include "base/result.hpp"
#include "commands/argument_key.hpp"

namespace tavrenok::commands {

// The decoded argument texts, in the order of the command's keys; an optional key that the call
// left out holds no text, and a boolean key holds "true" or "false". Wiped on destruction, since
// some of them are passphrases.
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  Arguments(Arguments&&) = default;
  Arguments& operator=(Arguments&&) = default;
  ~Arguments();

  // Copies straight into room reserved beforehand: no temporary or reallocated buffer is left
  // holding a short passphrase's bytes.
  void reserve(std::size_t count) { texts_.reserve(count); }
  void push_back(const std::string& text) {
    texts_.emplace_back(text);
    given_.push_back(true);
  }
  void push_back_absent() {
    texts_.emplace_back();
    given_.push_back(false);
  }
  const std::string& operator[](std::size_t i) const { return texts_.at(i); }
  // The text of an optional key, or nothing when the call left it out.
  std::optional<std::string_view> optional_text(std::size_t i) const {
    return given_.at(i) ? std::optional<std::string_view>(texts_[i]) : std::nullopt;
  }
  // The value of a boolean key.
  bool flag(std::size_t i) const { return texts_.at(i) == "true"; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> given_;
};

// How the JSON reader names a value found where a string was expected:
// "integer `5`", "null", "boolean `true`", "floating point `1.5`", "sequence", "map".
std::string describe_json_kind(const nlohmann::json& value);

// Takes the texts of `keys` from `body` in order; the first failing key gives the
// whole error text "invalid args `{key}` for command `{command}`: {reason}". An optional key that an
// argument object does not hold is no failure.
Result<Arguments, std::string> decode_arguments(std::string_view command, std::span<const ArgumentKey> keys,
                                                const base::CallBody& body);

}  // namespace tavrenok::commands
