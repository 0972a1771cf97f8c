// The crash report of the test build: a child process installs it and then crashes in one
// way or another; its standard error must name the signal, the address or the sender, and the
// crashing thread, with that thread's backtrace, and the signal must still end it.

#include "shell/fatal_signal_report.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

namespace {

using tavrenok::testing_support::TempFolder;

// The address the window's process was once seen to fault at.
constexpr std::uintptr_t kFaultAddress = 0xfffffffffffffff7;

[[noreturn]] void write_to_bad_address() {
  // The fault is the point.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  *reinterpret_cast<volatile int*>(kFaultAddress) = 0;
  std::abort();
}

// Waits in its own named thread until the parent ends it.
[[noreturn]] void wait_for_a_signal() {
  for (;;) ::pause();
}

struct Ending {
  std::string errors;  // the child's standard error
  int status = 0;      // its wait status
  pid_t pid = -1;
};

// Runs `crash` in a child that installs the report first, in `folder` and with core files
// allowed; `from_outside`, when set, is sent to it once it says it is waiting.
Ending run_child(void (*crash)(), const std::filesystem::path& folder, int from_outside = 0) {
  int errors[2];
  int ready[2];
  if (::pipe(errors) != 0 || ::pipe(ready) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errors[1], STDERR_FILENO);
    ::close(errors[0]);
    ::close(ready[0]);
    rlimit cores{};
    ::getrlimit(RLIMIT_CORE, &cores);
    cores.rlim_cur = cores.rlim_max;
    ::setrlimit(RLIMIT_CORE, &cores);
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    tavrenok::shell::report_fatal_signals();
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    crash();
    ::_exit(121);
  }
  ::close(errors[1]);
  ::close(ready[1]);
  char byte = 0;
  if (::read(ready[0], &byte, 1) == 1 && from_outside != 0) {
    // The child may not be in pause() yet; the report does not depend on where it is.
    ::kill(pid, from_outside);
  }
  ::close(ready[0]);
  Ending ending;
  ending.pid = pid;
  char buffer[4096];
  for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
    ending.errors.append(buffer, static_cast<std::size_t>(n));
  ::close(errors[0]);
  ::waitpid(pid, &ending.status, 0);
  return ending;
}

// The lines of the report between its first line and its last.
std::vector<std::string> frames_of(const std::string& errors) {
  std::vector<std::string> frames;
  std::istringstream lines(errors);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Tavrenok: fatal signal ")) {
      inside = true;
    } else if (line == "Tavrenok: end of the backtrace") {
      break;
    } else if (inside) {
      frames.push_back(line);
    }
  }
  return frames;
}

struct Case {
  const char* name;
  void (*crash)();
  int from_outside;        // a signal the parent sends, or 0
  int signal;              // the one that must end the child
  const char* first_line;  // a pattern; PID stands for the child's id, PARENT for the test's
};

const Case kCases[] = {
    {"a write to a bad address", write_to_bad_address, 0, SIGSEGV,
     "Tavrenok: fatal signal 11 \\(SIGSEGV\\) at address 0xfffffffffffffff7 in thread PID \\(\\S+\\); its "
     "backtrace:"},
    {"abort()", [] { std::abort(); }, 0, SIGABRT,
     "Tavrenok: fatal signal 6 \\(SIGABRT\\) sent by process PID in thread PID \\(\\S+\\); its backtrace:"},
    {"a SIGSEGV sent by another process", wait_for_a_signal, SIGSEGV, SIGSEGV,
     "Tavrenok: fatal signal 11 \\(SIGSEGV\\) sent by process PARENT in thread PID \\(\\S+\\); its "
     "backtrace:"},
    {"an illegal instruction", [] { __builtin_trap(); }, 0, SIGILL,
     "Tavrenok: fatal signal 4 \\(SIGILL\\) at address 0x[0-9a-f]{16} in thread PID \\(\\S+\\); its "
     "backtrace:"},
};

class FatalSignalReport : public ::testing::TestWithParam<Case> {};

TEST_P(FatalSignalReport, NamesTheSignalAndTheThreadWithItsBacktraceAndTheSignalStillEndsTheProgram) {
  const Case& c = GetParam();
  const TempFolder folder;
  const Ending ending = run_child(c.crash, folder.path(), c.from_outside);
  ASSERT_GT(ending.pid, 0);
  ASSERT_TRUE(WIFSIGNALED(ending.status)) << ending.errors;
  EXPECT_EQ(WTERMSIG(ending.status), c.signal) << ending.errors;
  // The core file limit is the system's: where cores are allowed at all, the crash writes one.
  rlimit cores{};
  ::getrlimit(RLIMIT_CORE, &cores);
  if (cores.rlim_max != 0) {
    EXPECT_TRUE(WCOREDUMP(ending.status)) << ending.errors;
  }

  std::string pattern = c.first_line;
  pattern = std::regex_replace(pattern, std::regex("PID"), std::to_string(ending.pid));
  pattern = std::regex_replace(pattern, std::regex("PARENT"), std::to_string(::getpid()));
  const std::string first = ending.errors.substr(0, ending.errors.find('\n'));
  EXPECT_TRUE(std::regex_match(first, std::regex(pattern))) << first;
  // One line a frame, as the C library writes them, and the report ends with its own line.
  const std::vector<std::string> frames = frames_of(ending.errors);
  EXPECT_GE(frames.size(), 3U) << ending.errors;
  for (const std::string& frame : frames)
    EXPECT_TRUE(std::regex_search(frame, std::regex("\\[0x[0-9a-f]+\\]$"))) << frame;
  EXPECT_NE(ending.errors.find("\nTavrenok: end of the backtrace\n"), std::string::npos) << ending.errors;
}

INSTANTIATE_TEST_SUITE_P(Crashes, FatalSignalReport, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& crash) {
                           std::string name;
                           for (const char* c = crash.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The report names the thread that crashed, not the main one.
[[noreturn]] __attribute__((noinline)) void crash_in_a_named_thread() {
  std::thread worker([] {
    ::pthread_setname_np(::pthread_self(), "crash-worker");
    write_to_bad_address();
  });
  worker.join();
  std::abort();
}

TEST(FatalSignalReportThread, NamesTheCrashingThreadByItsIdAndName) {
  const TempFolder folder;
  const Ending ending = run_child(crash_in_a_named_thread, folder.path());
  ASSERT_TRUE(WIFSIGNALED(ending.status)) << ending.errors;
  EXPECT_EQ(WTERMSIG(ending.status), SIGSEGV);
  std::smatch found;
  const std::string first = ending.errors.substr(0, ending.errors.find('\n'));
  ASSERT_TRUE(
      std::regex_match(first, found, std::regex(".* in thread (\\d+) \\(crash-worker\\); its backtrace:")))
      << first;
  EXPECT_NE(found[1].str(), std::to_string(ending.pid));
}

}  // namespace
