#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

// A run begins: how many tests it holds, and the seed of their order when
// they are shuffled.
struct RunStartInfo {
    std::size_t test_count = 0;
    std::optional<std::uint64_t> shuffle_seed;
};

enum class TestStatus { Passed, Failed, Ignored, Measured };

// A finished test.
struct TestRecord {
    std::string name;
    TestStatus status = TestStatus::Passed;
    // The runner's own reason, when it gives one: the note of a failure (a
    // missing panic, a crash, a time limit) or the reason of a skip. The
    // checks' failure reports are in `output`, where the test wrote them.
    std::string message;
    // What the test wrote while its output was captured; empty under --nocapture.
    std::string output;
    std::optional<std::chrono::nanoseconds> duration;
};

// The counts of a run, as it ends.
struct RunCounts {
    std::size_t total = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::chrono::nanoseconds run_time{0};
};

// Hears the events of a run, after the runner's own reports have heard each.
// The hooks are called one at a time and in order, though not always on the
// main thread: a hook needs no lock of its own, but must not assume which
// thread calls it. A listener only observes; it cannot change an outcome.
// Every hook does nothing, so a listener overrides only those it needs.
class TestListener {
  public:
    virtual ~TestListener() = default;

    virtual void on_run_start(const RunStartInfo& /*start*/) {}
    virtual void on_test_start(std::string_view /*name*/) {}
    virtual void on_test_result(const TestRecord& /*result*/) {}
    virtual void on_run_end(const RunCounts& /*counts*/) {}

  protected:
    TestListener() = default;
    TestListener(const TestListener&) = default;
    TestListener& operator=(const TestListener&) = default;
};

// Adds a listener to every later run of this process, after those added
// before it. Call it from main before the run starts.
void add_listener(std::unique_ptr<TestListener> listener);

// The results of the last run of this process, in the order they finished;
// empty before any run. Under VERDICT_ISOLATE the process that reports the
// run holds them.
[[nodiscard]] std::vector<TestRecord> last_run_results();

}  // namespace verdict

#endif  // VERDICT_CXX20
