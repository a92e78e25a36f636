// The run flow on synthetic tests: events, outcomes, threads and capture.

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>
#include <thread>

#include "capture/capture.hpp"
#include "failure/thread_name.hpp"
#include "run/run.hpp"
#include "run_support.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

using testing_support::plain_test;

// Records every event as a line of text.
class RecordingFormatter final : public Formatter {
  public:
    void run_start(std::size_t count, std::optional<std::uint64_t>) override {
        events.push_back("start " + std::to_string(count));
    }
    void test_start(const TestDescriptor& test) override {
        events.push_back("begin " + std::string(test.name));
    }
    void timeout(const TestDescriptor& test) override {
        events.push_back("timeout " + std::string(test.name));
    }
    void test_result(TestResult& result, const RunState&) override {
        events.push_back("result " + std::string(result.test->name) + " " +
                         std::to_string(static_cast<int>(result.outcome.kind)));
        outputs[std::string(result.test->name)] = result.output.str();
        notes[std::string(result.test->name)] = result.outcome.note;
    }
    void run_end(const RunState& state) override {
        final_state = state;
        events.push_back("end");
    }
    // Keeps the state's output, as a console report does.
    [[nodiscard]] bool shows_captured_output() const override { return true; }

    std::vector<std::string> events;
    std::map<std::string, std::string> outputs;
    std::map<std::string, std::string> notes;
    RunState final_state;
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
BodyResult prints_everywhere() {
    std::cout << "out;";
    std::cerr << "err;";
    std::clog << "log;" << std::flush;
    return BodyResult::success();
}
BodyResult checks_its_thread() {
    VERDICT_CHECK_EQ(current_thread_name(), "named_probe");
    VERDICT_CHECK(std::this_thread::get_id() != std::thread::id(), "has a thread");
    return BodyResult::success();
}
BodyResult sleeps() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return BodyResult::success();
}

struct Fixture : ::testing::Test {
    void SetUp() override { install_output_router(); }

    bool run(std::vector<TestDescriptor> tests, std::size_t threads = 1) {
        const RunSetup setup{&options, &formatter, threads, std::nullopt,
                             std::chrono::steady_clock::now()};
        return run_tests(setup, Selection{std::move(tests), 0});
    }

    Options options;
    RecordingFormatter formatter;
};

TEST_F(Fixture, EventsFollowTheRunInOrderWithOneThread) {
    TestDescriptor ignored = plain_test("c_ignored", passes);
    ignored.ignore = true;
    const bool ok =
        run({plain_test("a_pass", passes), plain_test("b_fail", fails_a_check), ignored});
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
    EXPECT_EQ(formatter.events, expected);
    const RunState& state = formatter.final_state;
    EXPECT_EQ(state.total, 3u);
    EXPECT_EQ(state.passed, 1u);
    EXPECT_EQ(state.failed, 1u);
    EXPECT_EQ(state.ignored, 1u);
    ASSERT_EQ(state.failures.size(), 1u);
    EXPECT_NE(state.failures[0].output.str().find("panicked at "), std::string::npos);
    EXPECT_NE(state.failures[0].output.str().find("\nnope\n"), std::string::npos);
    EXPECT_EQ(formatter.outputs["c_ignored"], "");
}

TEST_F(Fixture, EveryTestRunsOnAThreadNamedAfterIt) {
    EXPECT_TRUE(run({plain_test("named_probe", checks_its_thread)}));
    EXPECT_TRUE(run({plain_test("named_probe", checks_its_thread)}, 4));
}

TEST_F(Fixture, CaptureTakesTheTestsStandardStreams) {
    EXPECT_TRUE(run({plain_test("printer", prints_everywhere)}));
    EXPECT_EQ(formatter.outputs["printer"], "out;err;log;");
}

TEST_F(Fixture, WithoutCaptureNothingIsCollected) {
    options.nocapture = true;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(run({plain_test("printer", prints_everywhere)}));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(formatter.outputs["printer"], "");
}

TEST_F(Fixture, AnythingThrownFailsTheTestWithAReport) {
    TestDescriptor expected_boom = plain_test("expected_boom", throws_runtime_error);
    expected_boom.expected_failure = {ExpectedFailure::Mode::WithText, "boom"};
    TestDescriptor expected_text_got_int = plain_test("expected_text_got_int", throws_int);
    expected_text_got_int.expected_failure = {ExpectedFailure::Mode::WithText, "boom"};
    EXPECT_FALSE(
        run({plain_test("runtime_error", throws_runtime_error), plain_test("int", throws_int),
             plain_test("returned", returns_failure), expected_boom, expected_text_got_int}));

    EXPECT_NE(formatter.outputs["runtime_error"].find("\nboom\n"), std::string::npos);
    EXPECT_NE(formatter.outputs["int"].find("`int`"), std::string::npos);
    EXPECT_NE(formatter.outputs["returned"].find("\nreturned failure\n"), std::string::npos);
    const RunState& state = formatter.final_state;
    EXPECT_EQ(state.passed, 1u);  // expected_boom
    EXPECT_EQ(state.failed, 4u);
    EXPECT_NE(formatter.notes["expected_text_got_int"].find("found non-string value: `int`"),
              std::string::npos);
}

TEST_F(Fixture, ANoteIsAppendedToTheFailuresOutputOnly) {
    TestDescriptor no_failure = plain_test("no_failure", passes);
    no_failure.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    EXPECT_FALSE(run({no_failure}));
    EXPECT_EQ(formatter.outputs["no_failure"], "");
    ASSERT_EQ(formatter.final_state.failures.size(), 1u);
    EXPECT_EQ(formatter.final_state.failures[0].output.str(),
              "note: test did not panic as expected at tests/run/synthetic.cpp:1:1");
}

TEST_F(Fixture, FailFastStopsAfterTheFirstFailure) {
    options.fail_fast = true;
    EXPECT_FALSE(run({plain_test("first", fails_a_check), plain_test("second", passes)}));
    const std::vector<std::string> expected{"start 2", "begin first",
                                            "result first " + kind(OutcomeKind::Failed), "end"};
    EXPECT_EQ(formatter.events, expected);
}

TEST_F(Fixture, ManyThreadsReportEveryResult) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("t" + std::to_string(i));
    std::vector<TestDescriptor> tests;
    for (std::size_t i = 0; i < names.size(); ++i) {
        tests.push_back(plain_test(names[i], i % 4 == 0 ? fails_a_check : passes));
    }
    EXPECT_FALSE(run(tests, 8));
    EXPECT_EQ(formatter.final_state.passed, 30u);
    EXPECT_EQ(formatter.final_state.failed, 10u);
    EXPECT_EQ(formatter.final_state.failures.size(), 10u);
    for (const std::string& name : names) {
        EXPECT_EQ(std::count(formatter.events.begin(), formatter.events.end(), "begin " + name), 1);
    }
}

TEST_F(Fixture, EnforcedTimeLimitFailsASlowTest) {
    TimeOptions time;
    time.enforce = true;
    time.integration = {std::chrono::milliseconds(1), std::chrono::milliseconds(5)};
    options.time_options = time;
    EXPECT_FALSE(run({plain_test("slow", sleeps)}));
    EXPECT_EQ(formatter.final_state.time_failures.size(), 1u);
    EXPECT_EQ(formatter.final_state.failed, 1u);
    EXPECT_TRUE(formatter.final_state.failures.empty());
}

TEST_F(Fixture, BenchOnlyRunReportsPlainTestsIgnored) {
    options.run_tests = false;
    options.run_benchmarks = true;
    EXPECT_TRUE(run({plain_test("plain", fails_a_check)}));
    EXPECT_EQ(formatter.final_state.ignored, 1u);
}

}  // namespace
}  // namespace verdict
