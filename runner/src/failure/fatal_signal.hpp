#pragma once

#include <string_view>

namespace verdict {

// Installs, once per process, handlers for the signals that end it on a
// fault or an abort (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Each writes
// one line per running test to standard error, naming the test and the
// signal, with async-signal-safe calls only; then it puts back the action it
// replaced and lets the signal take its course, so the status still tells it.
void install_fatal_signal_handlers();

// While it lives, the calling thread's running test is `name` for the
// handlers. The first one on a thread takes the thread's slot in the table of
// running tests and gives it an alternate signal stack, so that a stack
// overflow reaches the handler too; both last until the thread ends.
class RunningTest {
  public:
    explicit RunningTest(const std::string_view& name) noexcept;
    ~RunningTest();
    RunningTest(const RunningTest&) = delete;
    RunningTest& operator=(const RunningTest&) = delete;
};

}  // namespace verdict
