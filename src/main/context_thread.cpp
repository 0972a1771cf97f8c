/*
 * Runs a start-up context builder on a dedicated, named thread with a chosen stack size and waits
 * for it. The builder and its outcome live in one ThreadWork on the caller's stack. The thread
 * reads and writes it before the caller's join returns. Failure to create the thread and failure
 * of the builder become two distinct ContextError kinds.
 */
#include "main/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

namespace tavrenok::startup {

namespace {

struct ThreadWork {
  ContextBuilder builder;
  std::optional<Result<shell::StartupContext, std::string>> outcome;
};

void* context_thread_main(void* data) {
  auto& work = *static_cast<ThreadWork*>(data);
  pthread_setname_np(pthread_self(), kContextThreadName);
  try {
    // A std::exception thrown by the builder is stored as its error text instead of leaving the
    // thread.
    work.outcome.emplace(work.builder());
  } catch (const std::exception& e) {
    work.outcome.emplace(Err{std::string(e.what())});
  }
  return nullptr;
}

}  // namespace

Result<shell::StartupContext, ContextError> build_on_context_thread(ContextBuilder builder,
                                                                    std::size_t stack_size) {
  ThreadWork work{std::move(builder), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  // The thread is created only when the stack size was accepted; the attributes are destroyed on
  // both paths.
  if (error == 0) error = pthread_create(&thread, &attributes, context_thread_main, &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return Err{ContextError{ContextFailure::ThreadNotCreated,
                            std::string("unable to create thread with 8MiB stack: ") + std::strerror(error) +
                                " (os error " + std::to_string(error) + ")"}};
  }
  pthread_join(thread, nullptr);

  // A missing outcome is reported as a builder failure with its own reason.
  if (!work.outcome || !work.outcome->ok()) {
    const std::string reason = work.outcome ? work.outcome->error() : std::string("no context was returned");
    return Err{ContextError{ContextFailure::BuilderFailed,
                            std::string("thread '") + kContextThreadName + "' failed: " + reason +
                                "\nthe generated start-up context of Tavrenok failed during its creation"}};
  }
  return std::move(*work.outcome).value();
}

}  // namespace tavrenok::startup
