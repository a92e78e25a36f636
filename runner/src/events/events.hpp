#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/output_buffer.hpp"
#include "events/outcome.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

struct TestResult {
    const TestDescriptor* test = nullptr;
    Outcome outcome;
    std::optional<std::chrono::nanoseconds> exec_time;
    OutputBuffer output;  // captured bytes, as the test wrote them
};

struct CapturedTest {
    const TestDescriptor* test = nullptr;
    OutputBuffer output;
};

// The counters and lists of a run, filled as results arrive.
struct RunState {
    std::size_t total = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    // Failed checks on threads that belong to no test, by the run's end.
    std::size_t stray_failures = 0;
    std::vector<CapturedTest> successes;
    std::vector<CapturedTest> failures;
    std::vector<CapturedTest> time_failures;
    std::vector<CapturedTest> ignores;
    std::chrono::nanoseconds run_time{0};
};

enum class ListedKind { Test, Benchmark };

// How long a test runs before the `timeout` event warns that it is slow.
inline constexpr std::chrono::seconds slow_test_warning_delay{60};

// Listens to a run or a listing. The run fires these events in order from
// the main thread and never learns who listens; a listener renders and never
// decides an outcome. Every hook does nothing, so a listener overrides only
// the events it reacts to.
class Formatter {
  public:
    virtual ~Formatter() = default;

    virtual void run_start(std::size_t /*test_count*/,
                           std::optional<std::uint64_t> /*shuffle_seed*/) {}
    virtual void test_start(const TestDescriptor& /*test*/) {}
    // The test has run for slow_test_warning_delay and goes on running.
    virtual void timeout(const TestDescriptor& /*test*/) {}
    // A listener that takes_output() may move `result.output` away.
    virtual void test_result(TestResult& /*result*/, const RunState& /*state*/) {}
    virtual void run_end(const RunState& /*state*/) {}

    // Whether run_end shows the captured output of the run state's lists:
    // the run keeps output only for a listener that shows it.
    [[nodiscard]] virtual bool shows_captured_output() const { return false; }
    // Whether test_result may take the captured output of the result.
    [[nodiscard]] virtual bool takes_output() const { return false; }

    virtual void list_start() {}
    virtual void list_test(const TestDescriptor& /*test*/, ListedKind /*kind*/) {}
    virtual void list_end(std::size_t /*tests*/, std::size_t /*benchmarks*/,
                          std::size_t /*ignored*/) {}
};

}  // namespace verdict
