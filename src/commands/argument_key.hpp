#pragma once

// One key of a command's argument object, as the dispatcher's table names it.

#include <string_view>

namespace tavrenok::commands {

struct ArgumentKey {
  // A key that every call must send.
  constexpr ArgumentKey(const char* key_name) : name(key_name) {}  // NOLINT(google-explicit-constructor)
  // A key that a call may leave out; when it is sent, its value must be a string like any other.
  static constexpr ArgumentKey optional_key(const char* key_name) {
    ArgumentKey key(key_name);
    key.optional = true;
    return key;
  }

  // A key whose value must be a JSON boolean; the handler reads it with Arguments::flag.
  static constexpr ArgumentKey boolean_key(const char* key_name) {
    ArgumentKey key(key_name);
    key.boolean = true;
    return key;
  }

  // A boolean key that a call may leave out; left out, Arguments::flag reads it as false.
  static constexpr ArgumentKey optional_boolean_key(const char* key_name) {
    ArgumentKey key = boolean_key(key_name);
    key.optional = true;
    return key;
  }

  std::string_view name;
  bool optional = false;
  bool boolean = false;
};

}  // namespace tavrenok::commands
