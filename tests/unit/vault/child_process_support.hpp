#pragma once

// A child process with pipes to its standard input and output, for the tests that need a second
// process on the same vault.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavrenok::vault::testing {

// The path of the tavrenok-vault-child tool built beside the tests.
std::string vault_child_path();

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // kills and reaps the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output, or nothing when none came within the timeout or it ended.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  void write_line(const std::string& line);
  void kill_now();
  // Waits for the child to end; returns its exit status (-signal when a signal ended it).
  int wait();
  // Waits until the child is blocked on a file lock that another process holds (as /proc/locks
  // shows); false when that did not happen within the timeout.
  bool wait_until_blocked_on_lock(std::chrono::milliseconds timeout) const;

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffered_;
};

}  // namespace tavrenok::vault::testing
