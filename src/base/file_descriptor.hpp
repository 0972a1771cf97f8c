#pragma once

// An open file descriptor, closed when it goes.

#include <unistd.h>

#include <utility>

namespace tavrenok::base {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int opened) noexcept : fd_(opened) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.fd_, -1));
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Hands the descriptor over; this owner holds none afterwards.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds `opened` instead.
  void reset(int opened = -1) noexcept {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = opened;
  }

 private:
  int fd_ = -1;
};

}  // namespace tavrenok::base
