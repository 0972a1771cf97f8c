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

// The decoded argument texts under the names of the command's keys; an optional key that the call
// left out holds no text, and a boolean key holds "true" or "false". Wiped on destruction, since
// some of them are passphrases. Naming a key the command does not have throws std::out_of_range.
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
  void reserve(std::size_t count) {
    keys_.reserve(count);
    texts_.reserve(count);
  }
  // `key` names a key of the command's table, which outlives the arguments.
  void push_back(std::string_view key, const std::string& text) {
    keys_.push_back(key);
    texts_.emplace_back(text);
    given_.push_back(true);
  }
  void push_back_absent(std::string_view key) {
    keys_.push_back(key);
    texts_.emplace_back();
    given_.push_back(false);
  }
  const std::string& operator[](std::string_view key) const { return texts_[index_of(key)]; }
  // The text of an optional key, or nothing when the call left it out.
  std::optional<std::string_view> optional_text(std::string_view key) const {
    const std::size_t i = index_of(key);
    return given_[i] ? std::optional<std::string_view>(texts_[i]) : std::nullopt;
  }
  // The value of a boolean key; false for an optional one that the call left out.
  bool flag(std::string_view key) const { return texts_[index_of(key)] == "true"; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::size_t index_of(std::string_view key) const;

  std::vector<std::string_view> keys_;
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
