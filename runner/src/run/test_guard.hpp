#pragma once

#include "capture/capture.hpp"
#include "console/write_all.hpp"
#include "failure/fatal_signal.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// What the runner does around each test, on the thread that runs it: while
// the test runs, a fatal signal names it and SIGPIPE is as the process had
// it before the runner; afterwards the standard streams are
// put back as the run found them, and with capture off what the test printed
// through C stdio is written out next to its result rather than at exit.
class TestGuard {
  public:
    TestGuard(const TestDescriptor& test, bool capture) noexcept
        : running_(test.name), capture_(capture) {}
    ~TestGuard() {
        restore_stream_state();
        if (!capture_) flush_standard_output();
    }
    TestGuard(const TestGuard&) = delete;
    TestGuard& operator=(const TestGuard&) = delete;

  private:
    RunningTest running_;
    PipeSignalForTest pipe_signal_;
    bool capture_;
};

}  // namespace verdict
