// The program's entry point; the test build differs only in allowing WebKit automation.

#include "main/startup.hpp"

#ifndef TAVRENOK_ALLOW_AUTOMATION
#define TAVRENOK_ALLOW_AUTOMATION 0
#endif

int main() {
  return tavrenok::startup::run({.allow_automation = TAVRENOK_ALLOW_AUTOMATION != 0, .extra_plugins = {}});
}
