#pragma once

// A value or an error, the return type of every fallible operation in the core.
// Errors are values; exceptions are kept for bugs.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrenok {

template <typename E>
struct Err {
  E error;
};

template <typename E>
Err(E) -> Err<E>;

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F>>>
  Result(Err<F> err)
      : state_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT(google-explicit-constructor)

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }

  E& error() & {
    assert(!ok());
    return std::get<1>(state_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> state_;
};

// The result of an operation that yields nothing on success.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

template <typename E>
using Status = Result<Unit, E>;

// Hands a failed result's error up as the caller's own: `if (!read) return pass_up(read);`.
template <typename T, typename E>
Err<E> pass_up(Result<T, E>& failed) {
  return Err<E>{std::move(failed.error())};
}
template <typename T, typename E>
Err<E> pass_up(Result<T, E>&& failed) {
  return Err<E>{std::move(failed).error()};
}

}  // namespace tavrenok
