/*
 * Holds one descriptor and closes it on destruction; a negative value means none, and only moves
 * hand it over.
 */
#pragma once

// An open file descriptor, closed when it goes.

#include <unistd.h>

#include <utility>

namespace tavrenok::shell::plugins {

struct Descriptor {
  int fd = -1;

  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  // Swapping gives the old descriptor to `other`, which closes it when it goes.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  explicit operator bool() const { return fd >= 0; }
};

}  // namespace tavrenok::shell::plugins
