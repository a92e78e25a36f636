// The run flow on synthetic tests: events, outcomes, threads and capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "capture/capture.hpp"
#include "failure/thread_name.hpp"
#include "run/run.hpp"
#include "test_descriptors.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

using test_support::named;

// Records every event as a line of text.
class RecordingListener final : public Listener {
  public:
    void run_start(const RunStart& start) override {
        events.push_back("start " + std::to_string(start.test_count));
    }
    // Keeps the descriptor's address, not a copy, so that test_result can tell whether the result
    // points at the very same object.
    void test_start(const TestDescriptor& test) override {
        events.push_back("begin " + std::string(test.name));
        started[std::string(test.name)] = &test;
    }
    void timeout(const TestDescriptor& test) override {
        events.push_back("timeout " + std::string(test.name));
    }
    // Outcomes are written as the number of their kind, which kind() reproduces for the expected
    // lines. Output and note are stored apart, so a test can show which of the two a text went
    // into.
    void test_result(const TestResult& result) override {
        const std::string name(result.test->name);
        events.push_back("result " + name + " " +
                         std::to_string(static_cast<int>(result.outcome.kind)));
        outputs[name] = result.output.str();
        notes[name] = result.outcome.note;
        // Indexing the map adds a null pointer for an unknown name, so a result that had no start
        // event is listed here as well.
        if (started[name] != result.test) foreign_descriptors.push_back(name);
        if (result.outcome.failed()) ++failed_results;
    }
    void run_end(const RunSummary& summary) override {
        final_summary = summary;
        events.push_back("end");
    }

    // None of these fields is locked or atomic, so the run must not let two listener calls
    // overlap, whatever the number of threads. The maps are keyed by test name; a repeated name
    // would overwrite the earlier entry.
    std::vector<std::string> events;
    std::map<std::string, const TestDescriptor*> started;
    std::map<std::string, std::string> outputs;
    std::map<std::string, std::string> notes;
    // Results whose descriptor is not the one their start event named.
    std::vector<std::string> foreign_descriptors;
    std::size_t failed_results = 0;
    RunSummary final_summary;
};

std::string kind(OutcomeKind k) {
    return std::to_string(static_cast<int>(k));
}

BodyResult passes() {
    return BodyResult::success();
}
BodyResult fails_a_check() {
    VERDICT_CHECK(false, "nope");
    return BodyResult::success();
}
BodyResult throws_runtime_error() {
    throw std::runtime_error("boom");
}
BodyResult throws_int() {
    throw 42;
}
BodyResult returns_failure() {
    return BodyResult::failed("returned failure");
}
// Only clog needs the explicit flush: cerr flushes after each insertion and is tied to cout, so
// writing "err;" first pushes out "out;". This keeps the pieces in the order they were written.
BodyResult prints_everywhere() {
    std::cout << "out;";
    std::cerr << "err;";
    std::clog << "log;" << std::flush;
    return BodyResult::success();
}
// Compares with a fixed name, so this body passes only in a test registered as "named_probe".
BodyResult checks_its_thread() {
    VERDICT_CHECK_EQ(current_thread_name(), "named_probe");
    VERDICT_CHECK(std::this_thread::get_id() != std::thread::id(), "has a thread");
    return BodyResult::success();
}
BodyResult sleeps() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return BodyResult::success();
}

BodyResult runs_long() {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return BodyResult::success();
}

// GoogleTest builds a new fixture for each test, so options and listener start fresh. The output
// router is installed anew before each test in the same process.
struct RunFlow : ::testing::Test {
    void SetUp() override { install_output_router(); }

    // Passes the list straight to run_tests with nothing filtered out, so what is seen comes from
    // the run and not from selection. Options must be set before the call. The listener is shared
    // by all calls within one test, so its events add up.
    bool run(std::vector<TestDescriptor> tests, std::size_t threads = 1) {
        const RunSetup setup{&options, &listener, threads, std::nullopt,
                             std::chrono::steady_clock::now()};
        return run_tests(setup, Selection{std::move(tests), 0});
    }

    Options options;
    RecordingListener listener;
};

// An ignored test still gets a start and a result event and counts towards the total of 3, but its
// body leaves no output. The run returns false because of b_fail alone.
TEST_F(RunFlow, EventsFollowTheRunInOrderWithOneThread) {
    TestDescriptor ignored = named("c_ignored", passes);
    ignored.ignore = true;
    const bool ok = run({named("a_pass", passes), named("b_fail", fails_a_check), ignored});
    EXPECT_FALSE(ok);
    const std::vector<std::string> expected{
        "start 3",
        "begin a_pass",
        "result a_pass " + kind(OutcomeKind::Passed),
        "begin b_fail",
        "result b_fail " + kind(OutcomeKind::Failed),
        "begin c_ignored",
        "result c_ignored " + kind(OutcomeKind::Ignored),
        "end",
    };
    EXPECT_EQ(listener.events, expected);
    const RunSummary& summary = listener.final_summary;
    EXPECT_EQ(summary.total, 3u);
    EXPECT_EQ(summary.passed, 1u);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.ignored, 1u);
    EXPECT_NE(listener.outputs["b_fail"].find("panicked at "), std::string::npos);
    EXPECT_NE(listener.outputs["b_fail"].find("\nnope\n"), std::string::npos);
    EXPECT_EQ(listener.outputs["c_ignored"], "");
}

TEST_F(RunFlow, EveryTestRunsOnAThreadNamedAfterIt) {
    EXPECT_TRUE(run({named("named_probe", checks_its_thread)}));
    EXPECT_TRUE(run({named("named_probe", checks_its_thread)}, 4));
}

TEST_F(RunFlow, CaptureTakesTheTestsStandardStreams) {
    EXPECT_TRUE(run({named("printer", prints_everywhere)}));
    EXPECT_EQ(listener.outputs["printer"], "out;err;log;");
}

TEST_F(RunFlow, WithoutCaptureNothingIsCollected) {
    // The result's output must stay empty although the body writes to three streams. The text
    // GoogleTest takes from stdout meanwhile is dropped unchecked.
    options.nocapture = true;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(run({named("printer", prints_everywhere)}));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(listener.outputs["printer"], "");
}

// Of the five tests only expected_boom passes, as its exception text contains "boom". A thrown int
// has no text to search, so expected_text_got_int fails despite expecting a failure. A failure
// returned as a value is reported with its message on a line of its own, just like a thrown one.
TEST_F(RunFlow, AnythingThrownFailsTheTestWithAReport) {
    TestDescriptor expected_boom = named("expected_boom", throws_runtime_error);
    expected_boom.expected_failure = {ExpectedFailure::Mode::WithText, "boom"};
    TestDescriptor expected_text_got_int = named("expected_text_got_int", throws_int);
    expected_text_got_int.expected_failure = {ExpectedFailure::Mode::WithText, "boom"};
    EXPECT_FALSE(run({named("runtime_error", throws_runtime_error), named("int", throws_int),
                      named("returned", returns_failure), expected_boom, expected_text_got_int}));

    EXPECT_NE(listener.outputs["runtime_error"].find("\nboom\n"), std::string::npos);
    EXPECT_NE(listener.outputs["int"].find("`int`"), std::string::npos);
    EXPECT_NE(listener.outputs["returned"].find("\nreturned failure\n"), std::string::npos);
    const RunSummary& summary = listener.final_summary;
    EXPECT_EQ(summary.passed, 1u);  // expected_boom
    EXPECT_EQ(summary.failed, 4u);
    EXPECT_NE(listener.notes["expected_text_got_int"].find("found non-string value: `int`"),
              std::string::npos);
}

TEST_F(RunFlow, ANoteTravelsBesideTheOutputNotInIt) {
    TestDescriptor no_failure = named("no_failure", passes);
    no_failure.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    EXPECT_FALSE(run({no_failure}));
    EXPECT_EQ(listener.outputs["no_failure"], "");
    EXPECT_EQ(listener.notes["no_failure"],
              "test did not panic as expected at tests/sample_tests.cpp:0:0");
}

// The second test gets neither a start nor a result, yet the start event still announces 2 tests
// and the end event still arrives. One thread makes this exact; with more, the second test might
// start before the first has failed.
TEST_F(RunFlow, FailFastStopsAfterTheFirstFailure) {
    options.fail_fast = true;
    EXPECT_FALSE(run({named("first", fails_a_check), named("second", passes)}));
    const std::vector<std::string> expected{"start 2", "begin first",
                                            "result first " + kind(OutcomeKind::Failed), "end"};
    EXPECT_EQ(listener.events, expected);
}

TEST_F(RunFlow, ManyThreadsReportEveryResult) {
    std::vector<std::string> names;
    // All names are in place before the first descriptor is made. Growing the vector moves its
    // strings, and a view of a short string taken before that would dangle.
    for (int i = 0; i < 40; ++i) names.push_back("t" + std::to_string(i));
    std::vector<TestDescriptor> tests;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Indices 0, 4, ... 36 fail, which makes 10 failures and 30 passes out of 40.
        tests.push_back(named(names[i], i % 4 == 0 ? fails_a_check : passes));
    }
    EXPECT_FALSE(run(tests, 8));
    EXPECT_EQ(listener.final_summary.passed, 30u);
    EXPECT_EQ(listener.final_summary.failed, 10u);
    EXPECT_EQ(listener.failed_results, 10u);
    for (const std::string& name : names) {
        EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "begin " + name), 1);
    }
    // Each result names the run's own descriptor, never a worker's copy of it.
    EXPECT_EQ(listener.foreign_descriptors, std::vector<std::string>{});
}

// The body succeeds but sleeps at least 30 ms against a critical limit of 5 ms, so the time limit
// alone makes it fail. With a single test, event 0 is the run's start, 1 the test's start and 2
// its result.
TEST_F(RunFlow, EnforcedTimeLimitFailsASlowTest) {
    TimeOptions time;
    time.enforce = true;
    time.integration = {std::chrono::milliseconds(1), std::chrono::milliseconds(5)};
    options.time_options = time;
    EXPECT_FALSE(run({named("slow", sleeps)}));
    EXPECT_EQ(listener.events.at(2), "result slow " + kind(OutcomeKind::TimeFailed));
    EXPECT_EQ(listener.final_summary.failed, 1u);
}

TEST_F(RunFlow, ATestRunningPastTheWarningDelayIsWarnedOfOnceOnlyWithSeveralThreads) {
    // The delay shortened, so the test runs six times past it.
    for (const std::size_t threads : {std::size_t{1}, std::size_t{2}}) {
        // A new listener for each round, so that events of the one-thread run are not counted in
        // the next.
        RecordingListener heard;
        RunSetup setup{&options, &heard, threads, std::nullopt, std::chrono::steady_clock::now()};
        setup.slow_warning_after = std::chrono::milliseconds(100);
        ASSERT_TRUE(
            run_tests(setup, Selection{{named("long", runs_long), named("quick", passes)}, 0}));
        const auto& events = heard.events;
        const auto warned = std::find(events.begin(), events.end(), "timeout long");
        if (threads == 1) {
            EXPECT_EQ(warned, events.end()) << threads;
            continue;
        }
        // The count comes first because a missing warning would leave `warned` at the end of the
        // list, where the comparison with "begin long" still holds.
        EXPECT_EQ(std::count(events.begin(), events.end(), "timeout long"), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "timeout quick"), 0);
        EXPECT_LT(std::find(events.begin(), events.end(), "begin long"), warned);
        EXPECT_LT(warned, std::find(events.begin(), events.end(),
                                    "result long " + kind(OutcomeKind::Passed)));
    }
}

// The body would fail if it ran, so a successful run shows that it was never called.
TEST_F(RunFlow, BenchOnlyRunReportsPlainTestsIgnored) {
    options.run_tests = false;
    options.run_benchmarks = true;
    EXPECT_TRUE(run({named("plain", fails_a_check)}));
    EXPECT_EQ(listener.final_summary.ignored, 1u);
}

}  // namespace
}  // namespace verdict
