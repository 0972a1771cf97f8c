// Start-up: the context thread, the start-up context built from the compiled-in tables, and
// the product's exit status when it cannot open its window.

#include "main/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "main/compiled_tables.hpp"
#include "main/context_thread.hpp"

// Declared here so run_without_display can copy the process environment for the child.
extern char** environ;

namespace tavrenok::startup {
namespace {

TEST(CommandHandler, AnswersThroughTheDispatcherAndWipesTheBodyItWasGiven) {
  commands::AppState state;
  const shell::CommandHandler handler = dispatcher_for(state);

  base::CallBody body{
      nlohmann::json{{"vaultPath", "/nonexistent/tavrenok-vault"}, {"passphrase", "secret words"}}};
  const std::optional<shell::Reply> reply = handler("check_vault", body);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(std::get<std::string>(reply->value), "false");
  // The handler answers with the JSON text "false" for a vault that does not exist. Afterwards
  // every string in the body it was given has been emptied, keys kept.
  EXPECT_EQ(std::get<nlohmann::json>(body), (nlohmann::json{{"vaultPath", ""}, {"passphrase", ""}}));

  base::CallBody unknown{nlohmann::json{{"passphrase", "secret words"}}};
  // A command name that does not match case-sensitively gets no reply at all, yet its body is
  // still wiped.
  EXPECT_FALSE(handler("Check_vault", unknown).has_value());
  EXPECT_EQ(std::get<nlohmann::json>(unknown), (nlohmann::json{{"passphrase", ""}}));

  base::CallBody missing{nlohmann::json::object()};
  const std::optional<shell::Reply> refused = handler("unlock_vault", missing);
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->ok);
  // A refused call carries ok false and an error that is itself a JSON-quoted string, which is why
  // the text starts and ends with a quote.
  EXPECT_EQ(
      std::get<std::string>(refused->value),
      R"("invalid args `vaultPath` for command `unlock_vault`: command unlock_vault missing required key vaultPath")");
}

TEST(ContextThread, RunsTheBuilderOnAnEightMebibyteStackAndHandsTheContextBack) {
  std::size_t stack = 0;
  std::string name;
  // The builder records its own thread's stack size and name from inside the thread, so the test
  // sees what the context thread was actually given.
  auto context = build_on_context_thread([&]() -> Result<shell::StartupContext, std::string> {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return shell::build_startup_context(compiled::embedded_assets(), compiled::configuration());
  });
  ASSERT_TRUE(context.ok()) << context.error().report;
  // 8,388,608 bytes is 8 × 1024 × 1024, the 8 MiB the test name promises.
  EXPECT_EQ(stack, 8'388'608u);
  EXPECT_EQ(name, "startup-context");
  EXPECT_FALSE(context->assets.table.empty());
}

TEST(ContextThread, AThreadThatCannotBeCreatedIsReportedWithTheSystemError) {
  auto context = build_on_context_thread(
      [] { return Result<shell::StartupContext, std::string>(Err{std::string()}); }, std::size_t{1} << 60);
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().kind, ContextFailure::ThreadNotCreated);
  EXPECT_TRUE(context.error().report.starts_with("unable to create thread with 8MiB stack: "))
      << context.error().report;
  EXPECT_GT(context.error().report.size(), std::strlen("unable to create thread with 8MiB stack: "));
}

TEST(ContextThread, AFailingBuilderIsReportedByTheThreadThenByStartUp) {
  auto context = build_on_context_thread(
      [] { return Result<shell::StartupContext, std::string>(Err{std::string("bad version")}); });
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().kind, ContextFailure::BuilderFailed);
  // The builder's own error is wrapped in two lines: first as the failure of the named thread,
  // then as the failure of the start-up context.
  EXPECT_EQ(context.error().report,
            "thread 'startup-context' failed: bad version\n"
            "the generated start-up context of Tavrenok failed during its creation");
}

TEST(StartupContext, CarriesTheCompiledConfiguration) {
  auto built = shell::build_startup_context(compiled::embedded_assets(), compiled::configuration());
  ASSERT_TRUE(built.ok()) << built.error();
  const shell::StartupContext& context = built.value();
  EXPECT_EQ(context.config.product_name, "Tavrenok");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_TRUE(context.config.identifier.starts_with("app.tavrenok."));
  ASSERT_EQ(context.config.windows.size(), 1u);
  const shell::WindowConfig& window = context.config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Tavrenok");
  EXPECT_EQ(window.width, 1200.0);
  EXPECT_EQ(window.height, 800.0);
  EXPECT_EQ(window.min_width, 900.0);
  EXPECT_EQ(window.min_height, 600.0);
  // No maximum size or fixed position is set; the window is centred, resizable, decorated, visible
  // and not full-screen.
  EXPECT_FALSE(window.max_width || window.max_height || window.x || window.y);
  EXPECT_TRUE(window.center && window.resizable && window.decorated && window.visible && !window.fullscreen);
  EXPECT_EQ(context.config.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
            "font-src 'self' https://fonts.gstatic.com; script-src 'self'");
  EXPECT_EQ(context.config.frontend_dist, "../interface/dist");
  EXPECT_EQ(context.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(context.package.name, "Tavrenok");
  EXPECT_EQ(context.package.version, (shell::SemanticVersion{1, 0, 0}));
  EXPECT_EQ(context.package.description, "Tavrenok \xe2\x80\x94 Encrypted Configuration Vault");
  EXPECT_EQ(context.package.package_name, "tavrenok");
  EXPECT_EQ(context.window_icon.width, 32);
  EXPECT_EQ(context.window_icon.height, 32);
  // 4096 bytes is 32 × 32 pixels at 4 bytes each.
  EXPECT_EQ(context.window_icon.rgba.size(), 4096u);
  EXPECT_TRUE(context.authority.allows("plugin:dialog|open", "main", shell::ExecutionContext::Local));
}

TEST(StartupContext, FixedTextsThatDoNotParseStopTheBuilder) {
  const shell::CompiledConfig good = compiled::configuration();
  const std::vector<std::uint8_t> small_icon(100);
  const struct {
    shell::CompiledConfig config;
    const char* error;
  } cases[] = {
      {{"{}", good.permission_grant_json, good.window_icon_rgba}, "invalid configuration: "},
      {{"not json", good.permission_grant_json, good.window_icon_rgba},
       "the configuration is not a JSON object"},
      {{good.app_json, "[]", good.window_icon_rgba}, "the permission grant is not a JSON object"},
      {{good.app_json, good.permission_grant_json, small_icon}, "the window icon has 100 bytes, not 4096"},
  };
  for (const auto& c : cases) {
    // An empty asset set is enough here, since every case fails on its configuration first.
    const auto built = shell::build_startup_context({}, c.config);
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().starts_with(c.error)) << built.error();
  }
}

TEST(SemanticVersion, ParsesMajorMinorPatch) {
  EXPECT_EQ(shell::parse_semantic_version("1.0.0").value(), (shell::SemanticVersion{1, 0, 0}));
  EXPECT_EQ(shell::parse_semantic_version("10.20.30").value(), (shell::SemanticVersion{10, 20, 30}));
  // Rejected are missing or extra parts, a leading zero, non-digits, a trailing hyphen and leading
  // whitespace.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.x.0", "1.0.0-", " 1.0.0"}) {
    EXPECT_FALSE(shell::parse_semantic_version(bad).ok()) << bad;
  }
}

struct Outcome {
  // -1 stays when the child did not exit normally, for example when a signal ended it.
  int status = -1;
  std::string errors;
};

// Runs `program` without any display server to reach.
Outcome run_without_display(const std::string& program) {
  // Both the X11 and Wayland display variables are left out so the child can reach no display
  // server.
  std::vector<std::string> variables;
  for (char** v = environ; *v; ++v) {
    const std::string variable = *v;
    if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY="))
      variables.push_back(variable);
  }
  std::vector<char*> env;
  env.reserve(variables.size() + 1);
  // The pointers refer into variables, which must outlive the posix_spawn call below.
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);

  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error goes into the pipe. The child closes its copy of the read end so
  // only the parent holds it.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read returns 0 once the child exits, rather than
  // waiting forever.
  close(pipe_fds[1]);

  Outcome outcome;
  char buffer[4096];
  // The pipe is read to its end before waitpid, so a child writing more than the pipe holds is not
  // left blocked while the parent waits for it.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    outcome.errors.append(buffer, std::size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(Product, WithoutADisplayExitsWith101AndReportsWhyTheShellCouldNotRun) {
  const Outcome outcome = run_without_display(std::string(TAVRENOK_BIN_DIR) + "/tavrenok");
  // 101 is the exit status the product uses when the shell cannot run; the message is searched for
  // because other output may surround it.
  EXPECT_EQ(outcome.status, 101);
  EXPECT_NE(
      outcome.errors.find("error running Tavrenok: failed to initialise GTK: cannot open the display\n"),
      std::string::npos)
      << outcome.errors;
}

}  // namespace
}  // namespace tavrenok::startup
