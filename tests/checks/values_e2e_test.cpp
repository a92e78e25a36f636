// Checks on C strings and paths, and the backtrace of a failed check, through
// the real runner.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

// Runs chosen tests of the built suite in a process of their own and looks for whole expected
// reports in what they print. The expected line numbers come from markers in the suite's source,
// read at test time, so they follow when its lines move. The backtrace tests split by platform:
// where Windows programs run, frames lack the scope and paths the exact comparisons need, and a
// looser test takes their place.
const std::string suite = VALUES_SUITE;
const std::string source = "tests/checks/values_suite.cpp";

struct SuiteRun {
    std::string out;
    int status;
};

// Runs just the tests named, one at a time, with backtraces off unless asked for. The number after
// the thread's name is replaced by "ID", so that report() can build the expected text as a plain
// string.
SuiteRun run(const std::vector<std::string>& tests, const std::string& backtrace = "0") {
    std::vector<std::string> args{suite, "--test-threads", "1", "--exact"};
    args.insert(args.end(), tests.begin(), tests.end());
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE"}) {
        options.env[name] = std::nullopt;
    }
    options.env["VERDICT_BACKTRACE"] = backtrace;
    const auto result = test_support::run_process(args, options);
    static const std::regex id(R"(' \(\d+\) panicked at )");
    return {std::regex_replace(result.out, id, "' (ID) panicked at "), result.status};
}

// The line of the suite's source marked "// @marker".
int line_of(const std::string& marker) {
    std::ifstream file(std::string(SOURCE_ROOT) + "/" + source);
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        // The first line containing the marker wins, and the end of the marker is not checked: a
        // marker "path" would also be found in an earlier "// @path_two".
        if (line.find("// @" + marker) != std::string::npos) return number;
    }
    ADD_FAILURE() << "no marker " << marker;
    return 0;
}

std::string report(const std::string& test, const std::string& marker, int column,
                   const std::string& text) {
    return "\nthread '" + test + "' (ID) panicked at " + source + ':' +
           std::to_string(line_of(marker)) + ':' + std::to_string(column) + ":\n" + text + "\n";
}

using test_support::contains;

TEST(CStrings, CompareByTextAndPrintANullPointerAsNull) {
    const SuiteRun passing =
        run({"c_string_copy_equals_its_literal", "null_c_string_is_not_every_text"});
    EXPECT_EQ(passing.status, 0) << passing.out;
    EXPECT_TRUE(contains(passing.out, "2 passed; 0 failed;")) << passing.out;

    // Two tests give three reports: the one on null pointers must go on after its first failed
    // check to print the second. The summary below counts tests, hence "2 failed".
    const SuiteRun failing = run({"other_text_fails", "null_c_string_fails_without_crashing"});
    EXPECT_EQ(failing.status, 101) << failing.out;
    const struct {
        std::string test;
        std::string marker;
        int column;
        std::string text;
    } reports[] = {
        {"other_text_fails", "other_text", 5,
         "assertion `left == right` failed\n  left: \"Hello\"\n right: \"Hellp\""},
        {"null_c_string_fails_without_crashing", "null_left", 5,
         "assertion `left == right` failed\n  left: nullptr\n right: \"\""},
        {"null_c_string_fails_without_crashing", "null_right", 5,
         "assertion `left == right` failed\n  left: \"Hello\"\n right: nullptr"},
    };
    for (const auto& r : reports) {
        EXPECT_TRUE(contains(failing.out, report(r.test, r.marker, r.column, r.text)))
            << r.marker << "\n"
            << failing.out;
    }
    EXPECT_TRUE(contains(failing.out, "0 passed; 2 failed;")) << failing.out;
}

TEST(Paths, PrintAsTheirQuotedText) {
    const SuiteRun result = run({"paths_print_as_their_text"});
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(
        contains(result.out, report("paths_print_as_their_text", "path", 5,
                                    "assertion `left == right` failed\n  left: \"etc\"\n right: "
                                    "\"var\"")))
        << result.out;
}

// DbgHelp, as Wine has it, names a frame by its bare function name, without
// scope or parameters, and its file by an absolute DOS path.
constexpr const char* bare_frames =
    "Windows backtraces name frames without scope, parameters or source-relative paths";

TEST(Backtrace, EachFrameShowsItsOwnCallSite) {
    if (test_support::runs_windows_programs()) GTEST_SKIP() << bare_frames;
    const std::string at = "\n             at " + source + ':';
    const std::string helper = "(anonymous namespace)::fails_in_a_helper()" + at +
                               std::to_string(line_of("in_helper")) + "\n";
    const std::string test =
        "backtrace_shows_the_checks_line()" + at + std::to_string(line_of("helper_call")) + "\n";
    const SuiteRun short_trace = run({"backtrace_shows_the_checks_line"}, "1");
    EXPECT_EQ(short_trace.status, 101);
    // Joined into one text, so that nothing may stand before, between or after the two frames: the
    // short form has to leave out the frames of the check and of the runner.
    EXPECT_TRUE(contains(short_trace.out, "stack backtrace:\n  0: " + helper + "  1: " + test +
                                              "note: Some details are omitted"))
        << short_trace.out;

    const SuiteRun full_trace = run({"backtrace_shows_the_checks_line"}, "full");
    // Looked for without frame numbers, since the full form also shows the frames around these.
    EXPECT_TRUE(contains(full_trace.out, helper)) << full_trace.out;
    EXPECT_TRUE(contains(full_trace.out, test)) << full_trace.out;
    // The check itself stands at its own line in the header, not in the test's frame.
    EXPECT_TRUE(std::regex_search(full_trace.out,
                                  std::regex(R"(: void verdict::check_relation<[^\n]*\n +at [^\n]*)"
                                             R"(include/verdict/check\.hpp:\d+\n)")))
        << full_trace.out;
}

TEST(Backtrace, ABodyEndingInAFailedCheckKeepsItsFrame) {
    if (test_support::runs_windows_programs()) GTEST_SKIP() << bare_frames;
    // The check is the last thing the body does, where a call could take over the body's frame or
    // return to an address past its end. The body must still be frame 0, at the check's line.
    const std::string test = "backtrace_keeps_the_bodys_frame()\n             at " + source + ':' +
                             std::to_string(line_of("last")) + "\n";
    const SuiteRun short_trace = run({"backtrace_keeps_the_bodys_frame"}, "1");
    EXPECT_EQ(short_trace.status, 101);
    EXPECT_TRUE(contains(short_trace.out,
                         "stack backtrace:\n  0: " + test + "note: Some details are omitted"))
        << short_trace.out;

    const SuiteRun full_trace = run({"backtrace_keeps_the_bodys_frame"}, "full");
    EXPECT_TRUE(contains(full_trace.out, test)) << full_trace.out;
}

// Where frames carry no scope, the short form cannot tell the test's frames
// from the runner's: it shows them all, the helper and the test among them.
TEST(Backtrace, ShortFormWithoutScopedNamesShowsEveryFrame) {
    if (!test_support::runs_windows_programs()) {
        GTEST_SKIP() << "frames here carry their scope, which the other tests cover";
    }
    const SuiteRun short_trace = run({"backtrace_shows_the_checks_line"}, "1");
    EXPECT_EQ(short_trace.status, 101);
    const std::size_t helper = short_trace.out.find(": fails_in_a_helper\n");
    EXPECT_NE(helper, std::string::npos) << short_trace.out;
    // The search starts at the helper's frame, so the test's body has to come after it, as a
    // caller does. If the helper was not found, the start is npos and this check fails too.
    EXPECT_NE(short_trace.out.find(": backtrace_shows_the_checks_line_verdict_body\n", helper),
              std::string::npos)
        << short_trace.out;
}

}  // namespace
