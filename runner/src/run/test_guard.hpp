#pragma once

#include <optional>

#include "capture/capture.hpp"
#include "capture/stream_state.hpp"
#include "failure/fatal_signal.hpp"
#include "platform/write.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// What the runner does around each test, on the thread that runs it: while
// the test runs, a fatal signal names it and SIGPIPE is as the process had
// it before the runner; afterwards the standard streams are put back as the
// run found them where no running test can have changed them, and with
// capture off what the test printed through C stdio is written out next to
// its result rather than at exit.
class TestGuard {
  public:
    TestGuard(const TestDescriptor& test, bool capture) noexcept : capture_(capture) {
        running_.emplace(test.name);
        pipe_signal_.emplace();
        streams_.emplace();
    }
    ~TestGuard() { end(); }
    TestGuard(const TestGuard&) = delete;
    TestGuard& operator=(const TestGuard&) = delete;

    // The test is over: as on leaving the guard's scope, which is then a no-op.
    void end() noexcept {
        streams_.reset();
        if (!capture_ && running_) flush_standard_output();
        pipe_signal_.reset();
        running_.reset();
    }

  private:
    std::optional<RunningTest> running_;
    std::optional<platform::PipeSignalForTest> pipe_signal_;
    std::optional<StreamWatch> streams_;
    bool capture_;
};

}  // namespace verdict
