#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "events/listener.hpp"
#include "selection/selection.hpp"
#include "verdict/options.hpp"

namespace verdict {

struct RunSetup {
    const Options* options = nullptr;
    Listener* listener = nullptr;
    std::size_t threads = 1;
    std::optional<std::uint64_t> shuffle_seed;
    std::chrono::steady_clock::time_point started;
    // How long a test runs before the warning that it runs long.
    std::chrono::steady_clock::duration slow_warning_after = slow_test_warning_delay;
};

// Runs the selected tests, firing every event of the run. Returns whether no
// selected test failed. Throws OutputError when the report cannot be written.
[[nodiscard]] bool run_tests(const RunSetup& setup, Selection selection);

// The selected tests in the order a run starts them: the plain tests first
// (shuffled when asked), then the benchmarks.
struct RunOrder {
    std::vector<TestDescriptor> tests;
    std::size_t plain_count = 0;
};
[[nodiscard]] RunOrder order_for_run(const RunSetup& setup, Selection selection);

// Whether the run reports `test` ignored rather than run it: it is marked
// so, or the run runs only benchmarks.
[[nodiscard]] bool ignored_by_run(const Options& options, const TestDescriptor& test);

// Applies the time limits to a finished test's result, fires its result
// event and counts it in `summary`. Returns whether the run goes on: false
// once a test failed under fail-fast.
bool file_result(const RunSetup& setup, RunSummary& summary, TestResult result);

// Writes the listing of the selected tests.
void list_tests(Listener& listener, const Selection& selection);

}  // namespace verdict
