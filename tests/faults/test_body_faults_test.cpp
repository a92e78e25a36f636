// What the runner makes of test bodies that leave the wrong way
// (test_body_suite.cpp): each such test ends with a result of its own and the
// run goes on to its summary, never hanging or crashing. Every run is bounded
// by a timeout, as the faults shown here used to hang.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

using test_support::ProcessOptions;
using test_support::ProcessResult;

const std::string suite = TEST_BODY_SUITE_PATH;

// Status of a run the timeout ended.
constexpr int timed_out = 124;

// `args` is taken by value because the wrapper command is put in front of it: `timeout` sends its
// first signal after 60 seconds and a kill 5 seconds later if the suite still stands. When the
// suite ends by itself, `timeout` hands on its exit status, so callers can compare with 0 or 101
// directly.
ProcessResult run_suite(std::vector<std::string> args, bool isolated = false) {
    args.insert(args.begin(), {"/usr/bin/timeout", "-k", "5", "60", suite});
    ProcessOptions options;
    for (const char* name :
         {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_BACKTRACE", "VERDICT_ISOLATE"}) {
        options.env[name] = std::nullopt;
    }
    // Must follow the loop, which gives the same key an empty value and would undo it.
    if (isolated) options.env["VERDICT_ISOLATE"] = "1";
    return test_support::run_process(args, options);
}

using test_support::contains;

// Puts the names between `--exact` and the other options: `exact({"a", "passes"},
// {"--test-threads", "1"})` gives `--exact a passes --test-threads 1`.
std::vector<std::string> exact(const std::vector<std::string>& tests,
                               const std::vector<std::string>& more) {
    std::vector<std::string> args{"--exact"};
    args.insert(args.end(), tests.begin(), tests.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// `summary` is only the start of what follows the verdict, such as "1 passed; 1 failed;", so the
// rest of that line is free to vary. The comparison with `timed_out` adds nothing to the one with
// 101 but tells a hang apart from a wrong status at once.
void expect_failed_run(const ProcessResult& result, const std::string& summary) {
    EXPECT_NE(result.status, timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, "test result: FAILED. " + summary));
}

TEST(DestructorCheck, FailsItsTestWithTheReportAndTheRunGoesOn) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer cannot follow a thread that ends without unwinding, "
                    "as a given-up test's thread does: the run may hang under it";
#endif
    const std::vector<std::string> failing{
        "destructor_check_fails",
        "destructor_check_fails_while_unwinding",
        "fixture_destructor_check_fails",
        "destructor_check_fails_on_a_test_thread",
    };
    // A copy, so that `failing.size()` stays the number of expected failures, 4, while the one
    // passing test shows that the run went on.
    std::vector<std::string> tests = failing;
    tests.push_back("passes");
    for (const char* threads : {"1", "3"}) {
        for (const char* capture : {"--show-output", "--nocapture"}) {
            const ProcessResult result =
                run_suite(exact(tests, {"--test-threads", threads, capture}));
            SCOPED_TRACE(std::string(threads) + " " + capture + "\n" + result.out + result.err);
            expect_failed_run(result, "1 passed; " + std::to_string(failing.size()) + " failed;");
            for (const std::string& test : failing) {
                EXPECT_TRUE(contains(result.out, "test " + test + " ... FAILED\n")) << test;
            }
            // The two streams are searched as one, so the checks hold whichever of them carries a
            // message under either capture mode.
            const std::string all = result.out + result.err;
            EXPECT_TRUE(contains(all, "\nthe file was closed\n"));
            // This test's guard fails too, while the first failure unwinds the body: the second
            // failure must not displace the first one's message.
            EXPECT_TRUE(contains(all, "\nthe first failure\n"));
            EXPECT_TRUE(contains(all, "the fixture's file was closed"));
            // The test that looks for a stale key value is expected to fail anyway, so its FAILED
            // line cannot tell whether that check failed as well; only the absence of its message
            // can.
            EXPECT_FALSE(contains(all, "found the ended thread's key value"));
        }
    }
}

TEST(NullWhat, IsAFailureThatNamesTheType) {
    const std::vector<std::string> tests{
        "throws_null_what",
        "throws_null_what_expecting_text",
        "throws_null_what_on_a_test_thread",
        "fixture_throws_null_what",
        "checks_null_what_text",
    };
    const ProcessResult result = run_suite(exact(tests, {"--test-threads", "1"}));
    SCOPED_TRACE(result.out + result.err);
    expect_failed_run(result, "0 passed; 5 failed;");
    // Each name is copied because one of them gets a suffix: a test that should panic is reported
    // as "test throws_null_what_expecting_text - should panic ... FAILED".
    for (std::string test : tests) {
        if (test == "throws_null_what_expecting_text") test += " - should panic";
        EXPECT_TRUE(contains(result.out, "test " + test + " ... FAILED\n")) << test;
    }
    EXPECT_TRUE(contains(result.out,
                         "test failed with a value of type `(anonymous "
                         "namespace)::NullWhat` that is not text\n"));
    EXPECT_TRUE(contains(result.out, "found non-string value: `(anonymous namespace)::NullWhat`"));
    EXPECT_TRUE(contains(result.out,
                         "the fixture `NullWhatFixture` failed to construct: it "
                         "threw a value of type `(anonymous namespace)::NullWhat`"));
    // A null what() is compared and shown as empty text, which differs from the expected "some
    // text".
    EXPECT_TRUE(contains(result.out, "with what() \"some text\", but its what() is \"\""));
}

TEST(ForkedChild, LeavesTheBodyByExitingAtOnce) {
    // Each test checks its child's status: 0 when the child left the body
    // normally, 101 when it failed.
    const std::vector<std::string> tests{
        "forked_child_returns",
        "forked_child_fails_check",
        "forked_child_expect_fails",
        "forked_child_throws",
        "forked_child_of_a_test_thread_returns",
    };
    for (const char* threads : {"1", "2"}) {
        for (const char* capture : {"--show-output", "--nocapture"}) {
            const ProcessResult result =
                run_suite(exact(tests, {"--test-threads", threads, capture}));
            SCOPED_TRACE(std::string(threads) + " " + capture + "\n" + result.out + result.err);
            EXPECT_EQ(result.signal, 0);
            // Children that exit with 101 do not count against the run: that status is what their
            // parents expect, so all five tests pass.
            EXPECT_EQ(result.status, 0);
            EXPECT_TRUE(contains(result.out, "test result: ok. 5 passed; 0 failed;"));
            // The runner's report appears once: the children never reached it.
            EXPECT_EQ(result.out.find("test result:"), result.out.rfind("test result:"));
            // A child's failure is told on standard error, where the test's own
            // capture cannot reach.
            if (std::string(capture) == "--show-output") {
                EXPECT_TRUE(contains(result.err, "failed in the child"));
                EXPECT_TRUE(contains(result.err, "went on in the child"));
                EXPECT_TRUE(contains(result.err, "thrown in the child"));
            }
        }
    }
}

// Needs two threads: stream_1 holds its thread until stream_3 has started on the other. With one
// thread it would wait out its 20000 sleeps of a millisecond and fail. The "ff" is 255 printed
// while std::hex still holds.
TEST(StreamState, ATestsOwnChangesHoldWhileOthersEnd) {
    const ProcessResult result =
        run_suite(exact({"stream_1_sets_hex", "stream_2_ends", "stream_3_starts"},
                        {"--test-threads", "2", "--show-output"}));
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.out, "---- stream_1_sets_hex stdout ----\nff\n"));
}

// One thread makes the tests run one after the other in the same process. A leaked locale would
// turn the number into 1'234'567, and a leaked buffer would swallow the line, leaving nothing
// under the heading.
TEST(StreamState, LocaleAndBufferDoNotReachTheNextTest) {
    for (const char* leaker : {"stream_imbues_grouping", "stream_swaps_buffer"}) {
        const ProcessResult result = run_suite(
            exact({leaker, "stream_prints_plain"}, {"--test-threads", "1", "--show-output"}));
        SCOPED_TRACE(result.out + result.err);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(
            contains(result.out, "---- stream_prints_plain stdout ----\n1234567 printed plain\n"));
    }
}

TEST(OutOfMemory, ATestHoldingAllMemoryFailsAndTheRunGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for an address space limit";
#endif
    // The second thread lets `passes` run while the other test holds the memory, so both results
    // must come out of a process that has next to none left.
    for (const char* capture : {"--show-output", "--nocapture"}) {
        const ProcessResult result =
            run_suite(exact({"hoards_memory", "passes"}, {"--test-threads", "2", capture}));
        SCOPED_TRACE(std::string(capture) + "\n" + result.out + result.err);
        expect_failed_run(result, "1 passed; 1 failed;");
        EXPECT_TRUE(contains(result.out, "test hoards_memory ... FAILED\n"));
        EXPECT_TRUE(contains(result.out, "test passes ... ok\n"));
        EXPECT_TRUE(contains(result.out + result.err, "std::bad_alloc"));
    }
}

TEST(DeathCheck, OneThatCannotStartItsProcessSaysWhy) {
    for (const bool isolated : {false, true}) {
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer needs a descriptor of its own for its report:
        // with none left, an isolated worker dies in it (status 1, no report)
        // before the runner can say why.
        if (isolated) continue;
#endif
        const ProcessResult result =
            run_suite(exact({"death_check_without_descriptors", "passes"}, {"--test-threads", "1"}),
                      isolated);
        SCOPED_TRACE(std::string(isolated ? "isolated\n" : "in-process\n") + result.out +
                     result.err);
        expect_failed_run(result, "1 passed; 1 failed;");
        EXPECT_TRUE(contains(result.out, "test death_check_without_descriptors ... FAILED\n"));
        EXPECT_TRUE(contains(result.out,
                             "death check failed: `std::abort()` could not run in a "
                             "process of its own: isolation: pipe: Too many open "
                             "files\n"));
        // The error must arrive as readable text, not be reported by its type alone as an
        // exception with a null what() is.
        EXPECT_FALSE(contains(result.out, "that is not text"));
    }
}

TEST(DeathCheck, AnEmptiedEnvironmentCostsNothingElse) {
    for (const bool isolated : {false, true}) {
        const ProcessResult result = run_suite(
            exact({"death_check_after_clearenv", "passes"}, {"--test-threads", "1"}), isolated);
        SCOPED_TRACE(std::string(isolated ? "isolated\n" : "in-process\n") + result.out +
                     result.err);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(contains(result.out, "test death_check_after_clearenv ... ok\n"));
        EXPECT_TRUE(contains(result.out, "test passes ... ok\n"));
        EXPECT_TRUE(contains(result.out, "test result: ok. 2 passed; 0 failed;"));
    }
}

// Calls `run_process` itself because `run_suite` builds its own options and leaves no way to set
// the report's path. The result of `closes_stdout` and the summary can only be written after that
// test has closed the stream, so finding both shows that the report does not depend on it.
TEST(ClosedStandardOutput, CutsNoResultFromTheReportOrItsCopy) {
    const test_support::ScratchDir scratch;
    const std::string xml = scratch.path("report.xml");
    ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_ISOLATE"}) {
        options.env[name] = std::nullopt;
    }
    options.env["XML_OUTPUT_FILE"] = xml;
    const ProcessResult result = test_support::run_process(
        {"/usr/bin/timeout", "-k", "5", "60", suite, "--exact", "closes_stdout", "passes",
         "stream_prints_plain", "--test-threads", "1"},
        options);
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    for (const std::string test : {"closes_stdout", "passes", "stream_prints_plain"}) {
        EXPECT_TRUE(contains(result.out, "test " + test + " ... ok\n")) << test;
    }
    EXPECT_TRUE(contains(result.out, "test result: ok. 3 passed; 0 failed;"));
    const std::string document = test_support::read_file(xml);
    EXPECT_TRUE(contains(document, "tests=\"3\"")) << document;
    // The closing tag shows that the copy was written to its end, not cut off after the count.
    EXPECT_TRUE(contains(document, "</testsuites>")) << document;
}

}  // namespace
