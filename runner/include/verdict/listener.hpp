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

// A failed check: the test it failed in, its whole failure text, and where.
struct CheckFailure {
    std::string test;
    std::string message;
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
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
// thread calls it. A listener never changes what it hears; the one way it
// acts on a test is verdict::fail_test from on_test_end.
// Every hook does nothing, so a listener overrides only those it needs.
class TestListener {
  public:
    virtual ~TestListener() = default;

    virtual void on_run_start(const RunStartInfo& /*start*/) {}
    virtual void on_test_start(std::string_view /*name*/) {}
    // A check failed; called on the thread that ran it, as it fails. Under
    // VERDICT_ISOLATE, in the process that runs the test.
    virtual void on_check_failed(const CheckFailure& /*failure*/) {}
    // The test's body has ended and its outcome is not yet decided: called on
    // the test's own thread, in the process that runs it, while the test's
    // output is still captured.
    virtual void on_test_end(std::string_view /*name*/) {}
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

// Puts `report` in place of the run's report on standard output (the format
// chosen by --format); null leaves standard output to the tests. It hears
// each event first, as the built-in report would. Listings, the JUnit copy
// and the log file are unchanged. Call it from main before the run starts.
void set_console_report(std::unique_ptr<TestListener> report);

// Fails the test running on the calling thread with `message`, as a failed
// check that lets the test go on would, at the test's own position: from a
// listener's on_test_end, or from the test itself. On a thread of no test it
// fails the run.
void fail_test(std::string_view message);

// The results of the last run of this process, in the order they finished;
// empty before any run. Under VERDICT_ISOLATE the process that reports the
// run holds them.
[[nodiscard]] std::vector<TestRecord> last_run_results();

}  // namespace verdict

#endif  // VERDICT_CXX20
