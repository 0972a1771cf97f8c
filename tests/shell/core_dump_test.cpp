// The product and the command driver keep their memory to themselves: not dumpable, no core
// file limit, and a crash writes no core. Each program is started with core files allowed as
// far as the system lets, so only the program itself can turn them off.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace {

// An unprivileged user for the program when the test runs as root: the kernel shows root as the
// owner of a non-dumpable process's /proc files, which only tells when the process is not root.
constexpr uid_t kNobody = 65534;

uid_t program_uid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

// The program may run as another user and must be able to write a core here.
class CoreFolder : public tavrenok::testing_support::TempFolder {
 public:
  CoreFolder() { ::chmod(path().c_str(), 0777); }
};

// A program started in `folder` with pipes on its standard input and output; killed and reaped
// when the test ends, however it ends. The program's file is opened before the switch to the
// other user and the opened file is started, so a build tree that only its owner can reach
// (a clone in a home folder of mode 0700) still serves.
class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& environment,
          const std::filesystem::path& folder) {
    program_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (program_ < 0) {
      failure_ = "cannot open " + path + ": " + std::strerror(errno);
      return;
    }
    int in[2];
    int out[2];
    int exec_status[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(exec_status, O_CLOEXEC) != 0)
      return;
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string cwd = folder.string();
    rlimit cores{};
    ::getrlimit(RLIMIT_CORE, &cores);
    cores.rlim_cur = cores.rlim_max;
    const bool as_root = ::geteuid() == 0;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      const bool ready =
          ::chdir(cwd.c_str()) == 0 && ::setrlimit(RLIMIT_CORE, &cores) == 0 &&
          (!as_root || (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0));
      if (ready) ::fexecve(program_, argv.data(), envp.data());
      // Not started: tell the parent why through the pipe a successful exec would close.
      const int error = errno;
      [[maybe_unused]] const ssize_t told = ::write(exec_status[1], &error, sizeof error);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(exec_status[1]);
    input_ = in[1];
    output_ = out[0];
    if (pid_ > 0) {
      pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
      int error = 0;
      if (::read(exec_status[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error)) {
        failure_ = "cannot start " + path + " as user " + std::to_string(program_uid()) + ": " +
                   std::strerror(error);
      }
    }
    ::close(exec_status[0]);
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      int ignored = 0;
      ::waitpid(pid_, &ignored, 0);
    }
    for (const int fd : {input_, output_, pidfd_, program_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0 && pidfd_ >= 0 && failure_.empty(); }
  // Why the program did not start; empty when it did.
  const std::string& failure() const { return failure_; }

  void write_line(const std::string& line) const {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // One line of the program's output; empty when it ends first.
  std::string read_line() const {
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // Whether `fd` became readable before the program ended; waits for whichever comes first.
  bool readable_before_exit(int fd) const {
    pollfd watched[] = {{fd, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    return (watched[0].revents & POLLIN) != 0;
  }

  // Kills the program with a signal whose default action writes a core; its wait status.
  int crash() {
    ::kill(pid_, SIGSEGV);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int program_ = -1;
  int input_ = -1;
  int output_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  std::string failure_;
};

// The "Max core file size" line of the process's limits: its soft and hard values.
std::string core_limit_of(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.starts_with("Max core file size")) {
      std::istringstream fields(line.substr(std::string("Max core file size").size()));
      std::string soft;
      std::string hard;
      fields >> soft >> hard;
      return soft + " " + hard;
    }
  }
  return "(no limit line)";
}

// Who the kernel says owns the process's /proc files: the process's own user while it is
// dumpable, root once it is not.
uid_t proc_owner_of(pid_t pid) {
  struct stat info {};
  if (::stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &info) != 0) return kNobody - 1;
  return info.st_uid;
}

bool folder_holds_a_core(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("core")) return true;
  }
  return false;
}

// Everything the test asserts about a running program, then its crash.
void expect_kept_to_itself(Program& program, const std::filesystem::path& folder) {
  EXPECT_EQ(core_limit_of(program.pid()), "0 0");
  EXPECT_EQ(proc_owner_of(program.pid()), 0U) << "the process is still dumpable";
  const int status = program.crash();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(WCOREDUMP(status)) << "the crash wrote a core";
  EXPECT_FALSE(folder_holds_a_core(folder));
}

TEST(CoreDumps, TheCommandDriverIsNotDumpableAndItsCrashWritesNoCore) {
  ASSERT_NE(program_uid(), 0U);
  CoreFolder folder;
  Program driver(std::string(TAVRENOK_BIN_DIR) + "/tavrenok-dispatch", {"PATH=/usr/bin:/bin"}, folder.path());
  ASSERT_TRUE(driver.started()) << driver.failure();
  // An answered line shows the driver is past its start-up, ready for a passphrase.
  driver.write_line(R"({"cmd":"check_vault","args":{"vaultPath":"/nonexistent"}})");
  ASSERT_EQ(driver.read_line(), R"({"ok":false})");
  expect_kept_to_itself(driver, folder.path());
}

// A display that accepts the connection and never answers holds the product inside its
// start-up, where the window would be opened, for as long as the test needs.
class SilentDisplay {
 public:
  SilentDisplay() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = 150; number < 250 && display_.empty(); ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, 1) == 0) {
        display_ = "127.0.0.1:" + std::to_string(number);
      }
    }
  }
  ~SilentDisplay() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  const std::string& display() const { return display_; }
  int listener() const { return listener_; }
  void accept() { client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }

 private:
  int listener_ = -1;
  int client_ = -1;
  std::string display_;
};

TEST(CoreDumps, TheProductIsNotDumpableAndItsCrashWritesNoCore) {
  ASSERT_NE(program_uid(), 0U);
  CoreFolder folder;
  SilentDisplay display;
  ASSERT_FALSE(display.display().empty()) << "no free display port";
  Program product(std::string(TAVRENOK_BIN_DIR) + "/tavrenok",
                  {"PATH=/usr/bin:/bin", "DISPLAY=" + display.display(), "GDK_BACKEND=x11",
                   "HOME=" + folder.path().string(), "XDG_RUNTIME_DIR=" + folder.path().string()},
                  folder.path());
  ASSERT_TRUE(product.started()) << product.failure();
  ASSERT_TRUE(product.readable_before_exit(display.listener()))
      << "the product ended before opening its window";
  display.accept();
  expect_kept_to_itself(product, folder.path());
}

}  // namespace
