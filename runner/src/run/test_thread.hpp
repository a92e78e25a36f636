#pragma once

#include "events/events.hpp"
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

// Runs one test on the calling thread: capture, body, outcome. Anything the
// body throws becomes a failure.
[[nodiscard]] TestResult run_test(const TestDescriptor& test, const RunFlags& flags);

}  // namespace verdict
