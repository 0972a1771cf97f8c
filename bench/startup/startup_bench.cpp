// Time from process start to the page's first drawn frame: the product's start-up against a
// bare WebKitGTK window loading an empty page from a custom scheme, same machine, same run.
// Runs under the display it is given, or under an Xvfb of its own when there is none.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>> g_seconds;  // by probe

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Seconds from spawning `program` to its exit at the first frame; negative when it failed or
// took longer than half a minute.
double time_to_first_frame(const std::string& program) {
  const auto start = Clock::now();
  const pid_t pid = spawn({program});
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() - start > std::chrono::seconds(30)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void first_frame(benchmark::State& state, const char* probe) {
  const std::string program = std::string(TAVRENOK_PROBE_DIR) + "/" + probe;
  for (auto _ : state) {
    const double seconds = time_to_first_frame(program);
    if (seconds < 0) {
      state.SkipWithError("the probe did not reach its first frame");
      break;
    }
    state.SetIterationTime(seconds);
    g_seconds[probe].push_back(seconds);
  }
}

BENCHMARK_CAPTURE(first_frame, tavrenok, "tavrenok-startup-probe")
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(first_frame, bare_webkit, "bare-webkit-probe")
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// An X server of this run when none is given; stopped at exit.
pid_t start_own_display() {
  if (std::getenv("DISPLAY") != nullptr) return -1;
  int number = 120;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  const pid_t pid = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
  for (int i = 0; i < 200 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = start_own_display();
  setenv("NO_AT_BRIDGE", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }

  const double ours = median(g_seconds["tavrenok-startup-probe"]);
  const double bare = median(g_seconds["bare-webkit-probe"]);
  if (ours <= 0 || bare <= 0) return 1;
  std::printf(
      "first frame, median: Tavrenok %.1f ms, bare WebKitGTK window %.1f ms, ratio %.2f (at most 1.25)\n",
      ours * 1e3, bare * 1e3, ours / bare);
  return 0;
}
