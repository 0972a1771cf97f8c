#pragma once

// The plug-ins' own worker thread: file work runs there, off the main loop, one job at a
// time in the order the page sent the calls.

#include <functional>

namespace tavrenok::shell::plugins {

// `job` runs on the worker thread; an exception it lets escape is a bug and is reported on
// standard error.
void run_in_background(std::function<void()> job);

}  // namespace tavrenok::shell::plugins
