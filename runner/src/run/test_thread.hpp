#pragma once

#include "capture/capture.hpp"
#include "events/test_result.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

// What a test thread needs of the options; copied, so a thread never reads
// the runner's own state.
struct RunFlags {
    bool capture = true;
    bool timed = false;
    bool bench_as_bench = false;
};

[[nodiscard]] RunFlags flags_of(const Options& options);

// Where a test's result goes when the thread that ran it cannot return it.
class ResultSink {
  public:
    virtual void deliver(TestResult result) noexcept = 0;

  protected:
    ResultSink() = default;
    ~ResultSink() = default;
    ResultSink(const ResultSink&) = default;
    ResultSink& operator=(const ResultSink&) = default;
};

// Runs one test on the calling thread: capture, body, outcome. Anything the
// body throws becomes a failure. A stopping check that fails where its
// exception cannot leave (a destructor) gives the test up: its result goes
// to `give_up_to` and the calling thread ends without returning, its stack
// left as it stands. Without a sink, that ends the process. `spill` hears of
// every write into the test's captured output, from any of its threads.
[[nodiscard]] TestResult run_test(const TestDescriptor& test, const RunFlags& flags,
                                  ResultSink* give_up_to = nullptr, CaptureSpill* spill = nullptr);

}  // namespace verdict
