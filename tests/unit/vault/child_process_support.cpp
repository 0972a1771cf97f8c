/*
 * Starts a helper program with posix_spawn, with one pipe feeding its standard input and another
 * carrying its standard output, so a test can talk to it one line at a time. read_line keeps any
 * bytes read past the last newline in buffered_, so the next call returns the next line. wait
 * reaps the child and sets pid_ to -1, which is what stops the destructor from killing and reaping
 * it a second time. wait_until_blocked_on_lock finds out from outside, through /proc/locks, that
 * the child is waiting for a file lock.
 */
#include "unit/vault/child_process_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace tavrenok::vault::testing {

std::string vault_child_path() { return std::string(TAVRENOK_BIN_DIR) + "/tavrenok-vault-child"; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int in[2];
  int out[2];
  // With close-on-exec set, the child keeps only the copies that dup2 places on descriptors 0 and
  // 1, because dup2 clears that flag on the new descriptor.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> args;
  // The argument array must end with a null pointer. args[0] is used as the path with no PATH
  // search, and the c_str pointers stay valid because argv outlives the call.
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("posix_spawn failed: " + argv[0]);
  }
}

// Kills and then reaps a child that no one has waited for, so no zombie is left behind. After
// wait, pid_ is -1 and this step is skipped.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill_now();
    wait();
  }
  ::close(to_child_);
  ::close(from_child_);
}

// Returns a line that is already buffered, without its newline. Otherwise it polls for whatever
// time is left and appends each chunk it reads. For example, with "paused\nok 1" buffered it
// returns "paused" and keeps "ok 1" until its newline arrives. End-of-file or a read error ends
// the call with nothing.
std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    // The cast truncates, so 0.7 ms left becomes 0 and the call ends instead of polling with a
    // zero wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd fd{from_child_, POLLIN, 0};
    // A timeout or an interrupted poll loops back, so the time left is measured again before the
    // next wait.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char chunk[256];
    const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
    if (n <= 0) {
      return std::nullopt;
    }
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

// The appended newline is what the child needs to see a whole line. The line is sent with a single
// write call, and the `(void)!` only silences the unused-result warning.
void ChildProcess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(to_child_, text.data(), text.size());
}

void ChildProcess::kill_now() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
  }
}

// Blocks until the child ends. A child killed by kill_now returns -9 (minus SIGKILL). A second
// call returns -1.
int ChildProcess::wait() {
  if (pid_ <= 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Reads /proc/locks every 5 ms. A line counts only when its second field is "->", which marks a
// waiting lock, and its sixth field is this child's pid.
bool ChildProcess::wait_until_blocked_on_lock(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string pid = std::to_string(pid_);
  while (std::chrono::steady_clock::now() < deadline) {
    // A waiting lock is listed as "N: -> FLOCK ADVISORY WRITE <pid> ...".
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string number, arrow, kind, advisory, mode, holder;
      fields >> number >> arrow >> kind >> advisory >> mode >> holder;
      if (arrow == "->" && holder == pid) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace tavrenok::vault::testing
