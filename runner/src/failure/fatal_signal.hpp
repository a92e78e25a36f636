#pragma once

#include "failure/running_tests.hpp"

namespace verdict {

// Installs, once per process, handlers for the signals that end it on a
// fault or an abort (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or on a stop
// from outside (SIGINT, SIGTERM, unless the process ignores them), and hooks
// on exit and quick_exit. A handler writes the crash report (one line per
// running test, then what the run gathered) with async-signal-safe calls
// only, puts back the action it replaced and lets the signal take its course,
// so the status still tells it. An exit while a run is under way ends the
// process with status 101, after the same report, whatever status it was given.
void install_fatal_signal_handlers();

// A function the fault handler calls first, on the thread the signal
// reached; when it returns true the handler writes no report and the signal
// takes its course at once. It must be async-signal-safe. Set before any
// test runs.
using FatalSignalObserver = bool (*)(int signal) noexcept;
void observe_fatal_signals(FatalSignalObserver observer) noexcept;

// While it lives, a run is under way: an exit then means that a test, or a
// thread of one, ended the process.
class RunUnderWay {
  public:
    RunUnderWay() noexcept;
    ~RunUnderWay();
    RunUnderWay(const RunUnderWay&) = delete;
    RunUnderWay& operator=(const RunUnderWay&) = delete;
};

// While it lives, the runner writes a piece of its report: a stop from
// outside waits until the piece is whole, so that no line is cut short. A
// second stop does not wait, for a reader that takes nothing.
class ReportWrite {
  public:
    ReportWrite() noexcept;
    ~ReportWrite();
    ReportWrite(const ReportWrite&) = delete;
    ReportWrite& operator=(const ReportWrite&) = delete;
};

}  // namespace verdict
