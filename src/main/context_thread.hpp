#pragma once

// The dedicated thread that builds the start-up context, with a stack of exactly 8 MiB.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "shell/startup_context.hpp"

namespace tavrenok::startup {

inline constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;  // 8,388,608 bytes
inline constexpr const char* kContextThreadName = "startup-context";

enum class ContextFailure { ThreadNotCreated, BuilderFailed };

struct ContextError {
  ContextFailure kind;
  std::string report;  // what goes to standard error, one line each
};

using ContextBuilder = std::function<Result<shell::StartupContext, std::string>()>;

// Runs `builder` on a new thread of `stack_size` bytes and waits for it.
Result<shell::StartupContext, ContextError> build_on_context_thread(
    ContextBuilder builder, std::size_t stack_size = kContextThreadStack);

}  // namespace tavrenok::startup
