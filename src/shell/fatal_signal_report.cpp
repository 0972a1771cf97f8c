#include "shell/fatal_signal_report.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tavrenok::shell {

namespace {

// Everything below runs inside the handler: only async-signal-safe calls, no allocation.

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kMaxFrames = 64;
// Room to report a stack overflow from.
constexpr std::size_t kAlternateStackSize = std::size_t{64} * 1024;

void put(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// `value` in decimal, into the end of `digits`; returns where the digits begin.
template <std::size_t N>
const char* decimal(std::array<char, N>& digits, std::uint64_t value) {
  std::size_t at = N - 1;
  digits[at] = '\0';
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && at > 0);
  return &digits[at];
}

void put_decimal(std::uint64_t value) {
  std::array<char, 24> digits{};
  put(decimal(digits, value));
}

void put_hex(std::uintptr_t value) {
  std::array<char, 2 + 2 * sizeof value + 1> text{};
  text[0] = '0';
  text[1] = 'x';
  for (std::size_t i = 0; i < 2 * sizeof value; ++i) {
    text[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
  }
  put(text.data());
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
  }
  return "a fatal signal";
}

bool has_fault_address(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

// The thread's name as the kernel keeps it, without its line end.
void put_thread_name(long thread) {
  std::array<char, 64> path{};
  const char* prefix = "/proc/self/task/";
  std::size_t at = 0;
  for (const char* c = prefix; *c != '\0'; ++c) path[at++] = *c;
  std::array<char, 24> digits{};
  for (const char* c = decimal(digits, static_cast<std::uint64_t>(thread)); *c != '\0'; ++c) path[at++] = *c;
  for (const char* c = "/comm"; *c != '\0'; ++c) path[at++] = *c;
  const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::array<char, 32> name{};
  const ssize_t length = ::read(fd, name.data(), name.size() - 1);
  ::close(fd);
  if (length <= 0) return;
  for (ssize_t i = 0; i < length; ++i) {
    if (name[static_cast<std::size_t>(i)] == '\n') name[static_cast<std::size_t>(i)] = '\0';
  }
  put(" (");
  put(name.data());
  put(")");
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const long thread = ::syscall(SYS_gettid);
  put("Tavrenok: fatal signal ");
  put_decimal(static_cast<std::uint64_t>(signal));
  put(" (");
  put(signal_name(signal));
  put(")");
  if (info != nullptr && has_fault_address(signal) && info->si_code > 0) {
    put(" at address ");
    put_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
  } else if (info != nullptr && info->si_code <= 0) {
    put(" sent by process ");
    put_decimal(static_cast<std::uint64_t>(info->si_pid));
  }
  put(" in thread ");
  put_decimal(static_cast<std::uint64_t>(thread));
  put_thread_name(thread);
  put("; its backtrace:\n");
  std::array<void*, kMaxFrames> frames{};
  const int count = ::backtrace(frames.data(), kMaxFrames);
  ::backtrace_symbols_fd(frames.data(), count, STDERR_FILENO);
  put("Tavrenok: end of the backtrace\n");
  errno = saved_errno;
  // The action is the default again (SA_RESETHAND) and the signal is blocked until this
  // returns: sent again, it then ends the process as it would have, core and all, whether it
  // came from a fault, from abort() or from another process.
  ::raise(signal);
}

}  // namespace

void report_fatal_signals() {
  // backtrace() loads its unwinder on first use, which is no call for a signal handler.
  std::array<void*, 1> warm{};
  ::backtrace(warm.data(), static_cast<int>(warm.size()));

  static std::array<char, kAlternateStackSize> alternate_stack{};
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace tavrenok::shell
