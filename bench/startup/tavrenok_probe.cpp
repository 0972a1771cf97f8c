// The product's start-up, ended at the page's first drawn frame.

#include "first_frame_probe.hpp"
#include "main/startup.hpp"

int main() {
  tavrenok::startup::Options options;
  tavrenok::shell::Plugin probe;
  probe.name = "startup-probe";
  probe.setup = [](const tavrenok::shell::PluginWindow& window) {
    tavrenok::bench::exit_on_first_frame(window.web_view);
  };
  options.extra_plugins.push_back(std::move(probe));
  return tavrenok::startup::run(std::move(options));
}
