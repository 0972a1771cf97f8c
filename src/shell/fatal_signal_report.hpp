#pragma once

// Says on standard error which fatal signal ended the program and where: the signal, the
// faulting address, the thread, and that thread's backtrace. The test build installs it, so
// that a crash of the window's own process leaves more in the end-to-end log than a vanished
// window. The signal then ends the process as it would have without the report.

namespace tavrenok::shell {

// Installs the report for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP. Call it early
// in main, before any library installs handlers of its own, so that theirs pass on to it.
void report_fatal_signals();

}  // namespace tavrenok::shell
