#include "shell/plugins/background_work.hpp"

#include <glib.h>

#include <exception>
#include <memory>

namespace tavrenok::shell::plugins {

namespace {

void run_job(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  try {
    (*job)();
  } catch (const std::exception& e) {
    g_critical("plug-in work failed: %s", e.what());
  } catch (...) {
    g_critical("plug-in work failed");
  }
}

GThreadPool* pool() {
  // One exclusive thread, made on first use and kept for the life of the process.
  static GThreadPool* const instance = g_thread_pool_new(run_job, nullptr, 1, TRUE, nullptr);
  return instance;
}

}  // namespace

void run_in_background(std::function<void()> job) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace tavrenok::shell::plugins
