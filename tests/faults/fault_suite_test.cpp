// What the runner makes of tests that misbehave (fault_suite.cpp): output
// printed through C stdio stands next to its test, a test out of memory is a
// failure, a crash names the running tests and still ends by its signal, a
// test's spoiled stream state stays with that test, and tests see SIGPIPE at
// its default.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fault_endings.hpp"
#include "process.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

using test_support::ProcessOptions;
using test_support::ProcessResult;

const std::string suite = FAULT_SUITE_PATH;

ProcessOptions clean_options() {
    ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_BACKTRACE"}) {
        options.env[name] = std::nullopt;
    }
    return options;
}

ProcessResult run_suite(std::vector<std::string> args, ProcessOptions options = clean_options()) {
    args.insert(args.begin(), suite);
    return test_support::run_process(args, options);
}

using test_support::contains;

// Where a short test's printf output stands with capture on: after the name
// line the runner holds, unless the C runtime wrote it before the line.
std::string printed_in_place() {
    if (faults::printf_waits_for_flush()) {
        return "test prints_with_printf ... printed with printf\nok\n";
    }
    return "printed with printf\ntest prints_with_printf ... ok\n";
}

TEST(PrintedOutput, StandsNextToItsTestWithCaptureOff) {
    struct Case {
        std::vector<std::string> tests;
        int status;
    };
    // A failing run ends the process at once: nothing may be left behind in
    // the C library's buffer.
    for (const Case& c : {Case{{"prints_with_printf"}, 0},
                          Case{{"prints_with_printf", "prints_with_printf_then_fails"}, 101}}) {
        std::vector<std::string> args{"--nocapture", "--test-threads", "1", "--exact"};
        args.insert(args.end(), c.tests.begin(), c.tests.end());
        const ProcessResult result = run_suite(args);
        SCOPED_TRACE(result.out + result.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(contains(result.out, "test prints_with_printf ... printed with printf\nok\n"));
        if (c.status != 0) {
            EXPECT_TRUE(contains(result.out,
                                 "test prints_with_printf_then_fails ... printed before failing\n"
                                 "FAILED\n"));
        }
    }
}

TEST(OutOfMemory, IsAFailureOfThatTestWithItsReport) {
    // One thread: while memory is gone, no other test may need any.
    const ProcessResult result =
        run_suite({"--exact", "runs_out_of_memory", "prints_with_printf", "--test-threads", "1"});
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, "test runs_out_of_memory ... FAILED\n"));
    // Its printf output is not captured: it stands in place, before its result.
    EXPECT_TRUE(contains(result.out, printed_in_place()));
    EXPECT_TRUE(contains(result.out, "1 passed; 1 failed;"));
    // No memory to capture the report: it goes to standard error whole.
    EXPECT_TRUE(contains(result.err, "\nthread 'runs_out_of_memory' ("));
    EXPECT_TRUE(contains(result.err,
                         "out of memory while holding a cache far larger than any short string\n"));
}

// Sanitizers would report the crash themselves, and the sanitized test run
// counts any report as a failure: here the runner's handler alone speaks.
ProcessOptions without_sanitizer_handlers() {
    ProcessOptions options = clean_options();
    test_support::leave_crashes_to_the_program(options);
    return options;
}

TEST(FatalSignal, NamesEveryRunningTestAndStillEndsByTheSignal) {
    struct Case {
        std::string test;
        faults::Ending ending;
    };
    const std::vector<Case> cases{
        {"crash_segfault", faults::bad_access()},
        {"crash_stack_overflow", faults::stack_overflow()},
        {"crash_abort", faults::abort_call()},
        {"crash_noexcept", faults::abort_call()},
    };
    for (const Case& c : cases) {
        for (const char* capture : {"--show-output", "--nocapture"}) {
            // The JUnit document cannot be whole: it is removed, not left cut short.
            const test_support::ScratchDir scratch;
            const std::string xml = scratch.path("test.xml");
            std::ofstream(xml) << "<testsuites/>\n";
            ProcessOptions options = without_sanitizer_handlers();
            options.env["XML_OUTPUT_FILE"] = xml;
            const ProcessResult result = run_suite(
                {"--exact", "bystander", c.test, "--test-threads", "2", capture}, options);
            SCOPED_TRACE(c.test + " " + capture + "\n" + result.out + result.err);
            EXPECT_EQ(result.signal, c.ending.signal);
            EXPECT_EQ(result.status, c.ending.status);
            EXPECT_TRUE(contains(result.err,
                                 "error: test `" + c.test + "` received " + c.ending.name + "\n"));
            EXPECT_TRUE(contains(result.err,
                                 "error: test `bystander` was running at " + c.ending.name + "\n"));
            EXPECT_EQ(scratch.entries(), std::vector<std::string>{});
        }
    }
}

// With one test thread a test's name line is held back while the test is
// short; a test that runs long, or crashes, still shows it.
TEST(NameLine, ShowsWhileItsTestRunsLongAndBeforeACrashReport) {
    const test_support::ScratchDir scratch;
    const std::string path = scratch.path("fault_suite_out.txt");
    std::ofstream{path}.close();
    ProcessOptions options = clean_options();
    options.stdout_path = path;
    options.env["FAULT_SUITE_OUT"] = path;
    const ProcessResult waits = run_suite(
        {"--exact", "sees_its_name_while_it_runs", "prints_with_printf", "--test-threads", "1"},
        options);
    const std::string out = test_support::read_file(path);
    SCOPED_TRACE(out + waits.err);
    EXPECT_EQ(waits.status, 0);
    EXPECT_TRUE(contains(out, "test sees_its_name_while_it_runs ... ok\n"));
    EXPECT_TRUE(contains(out, printed_in_place()));

    const ProcessResult crash = run_suite(
        {"--exact", "crash_segfault_alone", "--test-threads", "1"}, without_sanitizer_handlers());
    SCOPED_TRACE(crash.out + crash.err);
    EXPECT_EQ(crash.signal, faults::bad_access().signal);
    EXPECT_EQ(crash.status, faults::bad_access().status);
    EXPECT_TRUE(crash.out.ends_with("test crash_segfault_alone ... ")) << crash.out;
}

TEST(StreamState, ATestsChangesDoNotReachTheNextTest) {
    const ProcessResult result = run_suite(
        {"--exact", "spoils_streams", "streams_are_plain", "--test-threads", "1", "--show-output"});
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.out, "---- streams_are_plain stdout ----\n255 3.14159\n"));
}

TEST(BrokenPipeSignal, TestsSeeTheDefaultAction) {
    if (!faults::has_pipe_signal()) GTEST_SKIP() << "Windows has no SIGPIPE";
    for (const char* capture : {"--show-output", "--nocapture"}) {
        const ProcessResult result = run_suite({"--exact", "sigpipe_is_default", capture});
        SCOPED_TRACE(result.out + result.err);
        EXPECT_EQ(result.status, 0);
    }
}

}  // namespace
