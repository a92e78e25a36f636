// What is left when a test ends the process or has it ended under it
// (process_end_suite.cpp): the status tells it, standard error names the
// running tests and shows what the run gathered, the machine-readable
// reports stay readable, and no report file is a cut document or one with
// the console's report mixed in.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "junit_schema.hpp"
#include "process.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::ScratchDir;

const std::string suite = PROCESS_END_SUITE_PATH;
// A write to an unmapped page and a stack overflow both raise SIGSEGV here, so the crash and
// overflow tests expect the same name.
const std::string segfault = "SIGSEGV (segmentation fault)";

// The runner's handlers alone speak of a crash.
ProcessOptions clean_options() {
    ProcessOptions options;
    // Values set around this checker must not choose the thread count, the capture or the report
    // file of the suite. A test that wants one of them sets it on the returned options.
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_BACKTRACE",
                             "XML_OUTPUT_FILE", "VERDICT_UNSTABLE"}) {
        options.env[name] = std::nullopt;
    }
    test_support::leave_crashes_to_the_program(options);
    return options;
}

ProcessResult run_suite(std::vector<std::string> args, ProcessOptions options = clean_options()) {
    // args is a copy, so the insertion leaves the caller's list alone. The default options are
    // built anew at each call, and no test inherits what another has set.
    args.insert(args.begin(), suite);
    return test_support::run_process(args, options);
}

using test_support::contains;

// Builds one whole line of the report, newline included, so a match cannot stop inside a longer
// event name. The callers pass "received" for the test whose own thread crashed, "called" for the
// one that exited, and "was running at" for the others.
std::string running_line(const std::string& test, const std::string& how,
                         const std::string& event) {
    return "error: test `" + test + "` " + how + " " + event + "\n";
}

// Python's parser as the judge: every line one JSON object. Empty when all is well.
std::string json_errors(const std::string& text) {
    // Decodes the bytes strictly, so ill-formed UTF-8 is an error too. Splitting at the newline
    // alone keeps separators such as U+2028 inside a JSON string, where splitlines would cut. The
    // piece after the last newline is dropped: "{}\n" gives one line to check. Empty text gives
    // none and passes, so callers also look for expected records.
    static const std::string script = R"(import json, sys
data = sys.stdin.buffer.read()
text = data.decode("utf-8")
for line in text.split("\n")[:-1]:
    assert isinstance(json.loads(line), dict), line
)";
    const ScratchDir dir;
    const std::string input = dir.path("lines.json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(input, std::ios::binary) << text;
    // The shell takes the script as $0 and the input path as $1, so neither needs quoting inside
    // the command. exec makes Python's exit status the process's own, and a failed assertion or
    // parse leaves a traceback on standard error.
    const ProcessResult result = test_support::run_process(
        {"/bin/sh", "-c", "exec python3 -c \"$0\" < \"$1\"", script, input});
    return result.status == 0 ? "" : result.err;
}

TEST(ExitInATest, EndsTheRunWithFailureAfterNamingTheRunningTests) {
    struct Case {
        std::string test;
        // An exit on a thread of no test cannot be laid to a test, so in that case the test is
        // listed as merely running, like the bystander.
        std::string how;
        std::string exit;
    };
    const std::vector<Case> cases{
        {"exits", "called", "exit"},
        {"quick_exits", "called", "quick_exit"},
        {"exits_on_a_thread_of_no_test", "was running at", "exit"},
    };
    for (const Case& c : cases) {
        // The bystander holds one of the two threads for thirty seconds, so the failing test
        // finishes on the other before the exiting test starts. Its report is already recorded
        // when the exit comes.
        const ProcessResult result = run_suite(
            {"--exact", "bystander", "fails_with_a_report", c.test, "--test-threads", "2"});
        SCOPED_TRACE(c.test + "\n" + result.out + result.err);
        EXPECT_EQ(result.signal, 0);
        // The tests exit with 0, but a run cut short must not pass for a good one.
        EXPECT_EQ(result.status, 101);
        EXPECT_TRUE(contains(result.err, running_line(c.test, c.how, c.exit)));
        EXPECT_TRUE(contains(result.err, running_line("bystander", "was running at", c.exit)));
        EXPECT_TRUE(contains(result.err, "---- fails_with_a_report stdout ----\n"));
    }
}

TEST(Crash, ShowsTheFailuresSoFarAndTheRunningTestsOutput) {
    // One thread: the failure is recorded before the crash.
    for (const char* format : {"pretty", "terse"}) {
        const ProcessResult result =
            run_suite({"--test-threads", "1", "--format", format, "--exact", "fails_with_a_report",
                       "prints_then_segfaults"});
        SCOPED_TRACE(format + std::string("\n") + result.out + result.err);
        EXPECT_EQ(result.signal, SIGSEGV);
        const std::string& err = result.err;
        const auto named = err.find(running_line("prints_then_segfaults", "received", segfault));
        const auto failure = err.find(
            "---- fails_with_a_report stdout ----\n"
            "output of the failed test\n");
        const auto output = err.find(
            "---- prints_then_segfaults stdout ----\n"
            "diagnostic before the crash\n");
        // npos is the largest value of its type, so the order checks below would hold even with
        // the last part missing; each part has to be found first.
        EXPECT_NE(named, std::string::npos);
        EXPECT_NE(failure, std::string::npos);
        EXPECT_TRUE(contains(err, "the first failure"));
        EXPECT_NE(output, std::string::npos);
        EXPECT_LT(named, failure);
        EXPECT_LT(failure, output);
    }
}

TEST(Crash, LeavesNoCutXmlOutputFile) {
    struct Case {
        std::string test;
        int signal;
    };
    // interrupted and terminated wait for the bystander, so two threads are needed for both to run
    // at once.
    for (const Case& c : {Case{"prints_then_segfaults", SIGSEGV}, Case{"interrupted", SIGINT},
                          Case{"terminated", SIGTERM}}) {
        const ScratchDir dir;
        const std::string xml = dir.path("test.xml");
        // An earlier run's document must not pass for this run's.
        std::ofstream(xml) << "<testsuites/>\n";
        ProcessOptions options = clean_options();
        options.env["XML_OUTPUT_FILE"] = xml;
        const ProcessResult result =
            run_suite({"--test-threads", "2", "--exact", "passes", "bystander", c.test}, options);
        SCOPED_TRACE(c.test + "\n" + result.out + result.err);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
    // The same file is whole when the run ends.
    const ScratchDir dir;
    const std::string xml = dir.path("test.xml");
    ProcessOptions options = clean_options();
    options.env["XML_OUTPUT_FILE"] = xml;
    const ProcessResult result = run_suite({"--exact", "passes", "fails_with_a_report"}, options);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"test.xml"});
    EXPECT_EQ(test_support::junit_file_schema_errors(xml), "");
}

TEST(StopFromOutside, NamesTheRunningTestsAndKeepsItsStatus) {
    struct Case {
        std::string test;
        int signal;
        std::string name;
    };
    for (const Case& c : {Case{"interrupted", SIGINT, "SIGINT (interrupt)"},
                          Case{"terminated", SIGTERM, "SIGTERM (termination)"}}) {
        ProcessOptions options = clean_options();
        options.env["VERDICT_UNSTABLE"] = "1";
        const ProcessResult result =
            run_suite({"-Z", "unstable-options", "--format", "json", "--test-threads", "2",
                       "--exact", "passes", "bystander", c.test},
                      options);
        SCOPED_TRACE(c.test + "\n" + result.out + result.err);
        EXPECT_EQ(result.signal, c.signal);
        // The test sends the signal to the whole process, so it is no culprit in the report and
        // gets the same wording as the bystander.
        EXPECT_TRUE(contains(result.err, running_line(c.test, "was running at", c.name)));
        EXPECT_TRUE(contains(result.err, running_line("bystander", "was running at", c.name)));
        EXPECT_TRUE(
            contains(result.err, "---- " + c.test + " stdout ----\nwaiting for the stop\n"));
        EXPECT_TRUE(
            contains(result.err, "---- bystander stdout ----\nthe bystander's own words\n"));
        // passes is done before the stop, so its record must have reached standard output by then.
        EXPECT_TRUE(contains(result.out, R"("name": "passes", "event": "ok")"));
        EXPECT_EQ(json_errors(result.out), "");
    }
}

TEST(StackOverflow, OnAnyThreadIsReported) {
    struct Case {
        std::string test;
        std::string line;
    };
    // A verdict::thread counts as part of its test, so that test received the signal. A plain
    // std::thread belongs to none: its overflow has a line of its own, followed directly by the
    // test, which is still running because it waits in join.
    const std::vector<Case> cases{
        {"overflows_on_its_thread", running_line("overflows_on_its_thread", "received", segfault)},
        {"overflows_on_a_thread_of_no_test",
         "error: a thread that belongs to no test overflowed its stack: " + segfault + "\n" +
             running_line("overflows_on_a_thread_of_no_test", "was running at", segfault)},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run_suite({"--exact", c.test});
        SCOPED_TRACE(c.test + "\n" + result.out + result.err);
        EXPECT_EQ(result.signal, SIGSEGV);
        EXPECT_TRUE(contains(result.err, c.line));
    }
}

TEST(Crash, AmongMoreTestsThanAnyFixedTableNamesTheCulprit) {
    // Without --exact the word selects each name that contains it: crowd_1000 to crowd_2098 and
    // the culprit, 1100 in all. With fewer than 1100 threads the crowd would wait for its last
    // members until it gives up after twenty seconds.
    const ProcessResult result = run_suite({"crowd", "--test-threads", "1200"});
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_TRUE(contains(result.err, running_line("crowd_zz_culprit", "received", segfault)))
        << result.err.substr(0, 2000);
    EXPECT_TRUE(contains(result.err, running_line("crowd_1000", "was running at", segfault)));
    // The last member: the suite numbers 1099 of them from 1000, so the highest is 1000 + 1098.
    EXPECT_TRUE(contains(result.err, running_line("crowd_2098", "was running at", segfault)));
}

TEST(StrayFailure, FailsBothMachineReadableReports) {
    const ScratchDir dir;
    const std::string xml = dir.path("test.xml");
    ProcessOptions options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    options.env["XML_OUTPUT_FILE"] = xml;
    const ProcessResult result = run_suite({"-Z", "unstable-options", "--format", "json", "--exact",
                                            "passes", "fails_on_a_thread_of_no_test"},
                                           options);
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(json_errors(result.out), "");
    // The stray failure is counted apart: both tests passed and none failed, yet the suite's event
    // is failed.
    EXPECT_TRUE(contains(result.out, R"({ "type": "suite", "event": "failed", "passed": 2, )"
                                     R"("failed": 0, )"));
    EXPECT_TRUE(contains(result.out, R"(, "stray_failures": 1 })"));
    const std::string document = test_support::read_file(xml);
    // The XML has no separate count, so the stray failure stands as a test case of its own: two
    // tests become three, with one failure.
    EXPECT_TRUE(contains(document, R"(failures="1" tests="3")")) << document;
    EXPECT_TRUE(contains(document, R"(<failure message="1 check failed on threads that belong )"
                                   R"(to no test; their reports went to standard error")"))
        << document;
    EXPECT_EQ(test_support::junit_file_schema_errors(xml), "");
}

TEST(IllFormedName, IsWrittenToJsonWithReplacementCharacters) {
    ProcessOptions options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    for (const char* listing : {"--list", "--test-threads=1"}) {
        const ProcessResult result =
            run_suite({"-Z", "unstable-options", "--format", "json", "named_", listing}, options);
        SCOPED_TRACE(listing + std::string("\n") + result.out + result.err);
        EXPECT_EQ(result.status, 0);
        // The byte 0xFF cannot occur in UTF-8. It becomes U+FFFD, whose three bytes are EF BF BD,
        // and the rest of the name stays.
        EXPECT_TRUE(contains(result.out, "\"name\": \"named_\xEF\xBF\xBD_badly\""));
        EXPECT_FALSE(contains(result.out, "\xff"));
        EXPECT_EQ(json_errors(result.out), "");
    }
}

// Runs the suite through a shell that first applies `redirections`.
ProcessResult run_redirected(const std::string& redirections, std::vector<std::string> args,
                             ProcessOptions options = clean_options()) {
    // The suite becomes $0 and args become $@, so only the redirections are read as shell text.
    // The exec gives the suite the shell's own process, whose status is then the suite's.
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, suite});
    return test_support::run_process(args, options);
}

TEST(SharedFiles, AReportFileThatIsStandardOutputIsRefused) {
    const ScratchDir dir;
    const std::string console = dir.path("console");
    const std::string refused = " are the same file; each needs a file of its own\n";
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string xml;
        std::string error;
    };
    const std::vector<Case> cases{
        {"log in a run",
         {"--logfile", "/dev/stdout"},
         "",
         "error: --logfile (`/dev/stdout`) and standard output" + refused},
        {"log in a listing",
         {"--list", "--logfile", "/dev/stdout"},
         "",
         "error: --logfile (`/dev/stdout`) and standard output" + refused},
        {"XML copy",
         {},
         "/dev/stdout",
         "error: XML_OUTPUT_FILE (`/dev/stdout`) and standard output" + refused},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--exact", "passes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessOptions options = clean_options();
        if (!c.xml.empty()) options.env["XML_OUTPUT_FILE"] = c.xml;
        // A file, as `> file` gives, and a pipe.
        for (const bool to_file : {true, false}) {
            std::ofstream(console).flush();
            if (to_file) options.stdout_path = console;
            const ProcessResult result = run_suite(args, options);
            SCOPED_TRACE(c.what + (to_file ? " to a file\n" : " to a pipe\n") + result.err);
            EXPECT_EQ(result.status, 101);
            // Compared whole, so the refusal has to be the only thing on standard error.
            EXPECT_EQ(result.err, c.error);
            EXPECT_FALSE(
                contains(to_file ? test_support::read_file(console) : result.out, "test passes"));
        }
    }
    // With standard output closed, a report file opened first must not stand in for it.
    const std::string log = dir.path("log");
    for (const std::string setting : {"--logfile", "XML_OUTPUT_FILE"}) {
        ProcessOptions options = clean_options();
        std::vector<std::string> args{"--exact", "passes"};
        if (setting == "--logfile") {
            args.insert(args.end(), {"--logfile", log});
        } else {
            options.env["XML_OUTPUT_FILE"] = log;
        }
        // A newly opened file gets the lowest free descriptor. With descriptor 1 closed, the
        // report file could be opened as 1, and console text meant for standard output would land
        // in it.
        const ProcessResult result = run_redirected(">&-", args, options);
        SCOPED_TRACE(setting + "\n" + result.err);
        EXPECT_EQ(result.status, 101);
        EXPECT_FALSE(contains(test_support::read_file(log), "running 1 test"));
    }
}

}  // namespace
