#pragma once

// Decoding of a call's argument body into the texts a command takes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/call_body.hpp"
#include "base/result.hpp"

namespace tavrenok::commands {

// The decoded argument texts, in the order of the command's keys. Wiped on
// destruction, since some of them are passphrases.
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
  void push_back(const std::string& text) { texts_.emplace_back(text); }
  const std::string& operator[](std::size_t i) const { return texts_.at(i); }
  std::size_t size() const { return texts_.size(); }

 private:
  std::vector<std::string> texts_;
};

// How the JSON reader names a value found where a string was expected:
// "integer `5`", "null", "boolean `true`", "floating point `1.5`", "sequence", "map".
std::string describe_json_kind(const nlohmann::json& value);

// Takes the texts of `keys` from `body` in order; the first failing key gives the
// whole error text "invalid args `{key}` for command `{command}`: {reason}".
Result<Arguments, std::string> decode_arguments(std::string_view command,
                                                std::span<const std::string_view> keys,
                                                const base::CallBody& body);

}  // namespace tavrenok::commands
