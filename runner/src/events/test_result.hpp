#pragma once

#include <chrono>
#include <optional>

#include "capture/output_buffer.hpp"
#include "events/outcome.hpp"
#include "failure/failure_point.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// A finished test, as every listener hears of it. Listeners get it const: a
// listener that keeps the output copies the buffer, whose chunks are shared.
struct TestResult {
    // The run's own descriptor, which outlives the run's events.
    const TestDescriptor* test = nullptr;
    Outcome outcome;
    // What the formats print: the run time, when the run times its tests.
    std::optional<std::chrono::nanoseconds> exec_time;
    OutputBuffer output;  // captured bytes, as the test wrote them
    // How long the test ran, measured whether or not the run times tests;
    // none for a test that never ran.
    std::optional<std::chrono::nanoseconds> duration;
    // The first failed check, in a test run in this process.
    std::optional<FailurePoint> failure{};
};

}  // namespace verdict
