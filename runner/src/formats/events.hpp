#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/output_buffer.hpp"
#include "console/console.hpp"
#include "run/outcome.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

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
    std::vector<CapturedTest> successes;
    std::vector<CapturedTest> failures;
    std::vector<CapturedTest> time_failures;
    std::vector<CapturedTest> ignores;
    std::chrono::nanoseconds run_time{0};
};

enum class ListedKind { Test, Benchmark };

// One report format. The run fires these events in order and never learns
// which format listens; formats render and never decide an outcome.
class Formatter {
  public:
    virtual ~Formatter() = default;

    virtual void run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual void test_start(const TestDescriptor& test) = 0;
    virtual void timeout(const TestDescriptor& test) = 0;
    // A format that shows no captured output at the end of the run may take
    // `result.output`; the run keeps it only for formats that show it.
    virtual void test_result(TestResult& result, const RunState& state) = 0;
    virtual void run_end(const RunState& state) = 0;

    // Whether run_end shows the captured output of the run state's lists.
    [[nodiscard]] virtual bool shows_captured_output() const { return true; }

    virtual void list_start() = 0;
    virtual void list_test(const TestDescriptor& test, ListedKind kind) = 0;
    virtual void list_end(std::size_t tests, std::size_t benchmarks, std::size_t ignored) = 0;
};

// What every format needs to know about the run it reports.
struct FormatContext {
    const Console* console = nullptr;
    const Options* options = nullptr;
    bool single_thread = false;
    // Length of the longest benchmark name, when benchmarks run as benchmarks.
    std::size_t bench_name_width = 0;
};

[[nodiscard]] std::unique_ptr<Formatter> make_formatter(const FormatContext& context);

}  // namespace verdict
