// The executable's report of passing and failing runs, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using test_support::lines_of;

// Compares the pretty report of the executable and its mutants with texts built here. Passing runs
// are checked by line. For each mutant a FailureCase names the failing test, its message and a
// Locator, through which the expected position is looked up in that mutant's source, so no
// position is written down. What changes between runs, the thread number and the time, is matched
// by patterns. The last tests cover two failures in one run, the backtrace setting and a run
// without capture.
const std::string summary_pattern =
    R"(test result: ok\. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in \d+\.\d\ds)";

TEST(DefaultRun, RunsBothTestsAndReportsOk) {
    const auto result = run(executable, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 8u) << result.out;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "running 2 tests");
    // No thread count is given, so the two results may come in either order. Sorting puts the note
    // test first, as its name comes first in the alphabet.
    std::vector<std::string> tests{lines[2], lines[3]};
    std::sort(tests.begin(), tests.end());
    EXPECT_EQ(tests[0], "test " + note_test + " ... ok");
    EXPECT_EQ(tests[1], "test " + summary_test + " ... ok");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(matches(lines[5], summary_pattern)) << lines[5];
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");  // the text ends with a line break
}

TEST(DefaultRun, OneThreadRunsInRegistrationOrder) {
    const auto result = run(executable, {"--test-threads", "1"});
    EXPECT_EQ(result.status, 0);
    const auto lines = lines_of(result.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "test " + note_test + " ... ok");
    EXPECT_EQ(lines[3], "test " + summary_test + " ... ok");
}

TEST(DefaultRun, DescriptorsRecordTheSpanOfTheFunctionName) {
    // The listing in JSON carries the spans; read them back against the file.
    auto options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    const auto result =
        run(executable, {"--list", "--format", "json", "-Z", "unstable-options"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> source = source_lines();
    for (const std::string& name : {note_test, summary_test}) {
        // `.` does not match a line break, so the search stays within the line of the named test.
        // The groups are 1 for the path, 2 and 3 for the start line and column, 4 and 5 for the
        // end. The delimiter `re` is needed because the pattern itself contains a parenthesis
        // followed by a quote.
        const std::regex pattern(
            "\"name\": \"" + name +
            R"re(".*"source_path": "([^"]*)", "start_line": (\d+), "start_col": (\d+), "end_line": (\d+), "end_col": (\d+))re");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(result.out, match, pattern)) << result.out;
        EXPECT_EQ(match[1], test_file);
        const std::size_t line = std::stoul(match[2]);
        const std::size_t start = std::stoul(match[3]);
        EXPECT_EQ(match[4], match[2]);
        const std::size_t end = std::stoul(match[5]);
        ASSERT_LE(line, source.size());
        // Lines and columns count from 1 and the end is exclusive: start 14 and end 24 read 10
        // characters from index 13.
        EXPECT_EQ(source[line - 1].substr(start - 1, end - start), name);
        EXPECT_EQ(end - start, name.size());
    }
}

// Where the failing check stands in the mutant's own copy of the test file.
struct Locator {
    // Text that singles out the failing check, often its message.
    std::string anchor;
    std::string token = "VERDICT_CHECK";
    // Stays 0 except for the refused write access, where 30 is the length of the token itself: 8
    // for `calls = `, 15 for `save_note_calls` and 7 for `.write(`.
    std::size_t skip = 0;
};

struct FailureCase {
    // Used three ways: as the executable's name in mutant_dir, as the key to its source folder and
    // as the name of the GoogleTest case. It therefore has to be unique and made of letters,
    // digits and underscores.
    std::string mutant;
    std::string failing_test;
    // Plain text without a final line break; the test escapes it before it goes into a pattern.
    std::string failure_text;
    Locator locator;
};

std::vector<FailureCase> failure_cases() {
    const std::string eq = "assertion `left == right` failed";
    const auto check_at = [](const std::string& anchor) { return Locator{anchor}; };
    return {
        {"mutant_summary_for_any_id", summary_test, "unknown recipient should return None",
         check_at("unknown recipient should return None")},
        {"mutant_summary_items_swapped", summary_test,
         eq + ": all items in possession\n  left: [\"Poster\", \"Hoodie\"]\n right: [\"Hoodie\", "
              "\"Poster\"]",
         check_at("all items in possession")},
        {"mutant_summary_date_lost", summary_test,
         eq + ": last shipment date present\n  left: None\n right: Some(\"2026-02-15\")",
         check_at("last shipment date present")},
        {"mutant_summary_other_recipient", summary_test, eq + "\n  left: \"r-2\"\n right: \"r-1\"",
         check_at("summary.recipient_id, \"r-1\"")},
        {"mutant_summary_not_stored", summary_test,
         "summary should be returned for known recipient",
         check_at("summary should be returned for known recipient")},
        {"mutant_note_row_not_created", note_test,
         "called `require` on an empty value: a value was required here",
         Locator{"editing = VERDICT_REQUIRE", "VERDICT_REQUIRE"}},
        {"mutant_note_error_kept", note_test,
         eq + ": no error after successful save\n  left: Some(\"stale\")\n right: None",
         check_at("no error after successful save")},
        {"mutant_note_saved_twice", note_test,
         eq + ": exactly one save_note call\n  left: 2\n right: 1",
         check_at("exactly one save_note call")},
        {"mutant_note_arguments_swapped", note_test,
         eq + ": correct package_id forwarded\n  left: \"Important delivery note\"\n right: "
              "\"pkg-1\"",
         check_at("correct package_id forwarded")},
        {"mutant_note_dispatch_fails", note_test, "SaveNote dispatch should succeed",
         check_at("SaveNote dispatch should succeed")},
        {"mutant_note_access_overlap", note_test,
         "write access to `save_note_calls` refused: another access is open",
         Locator{"calls = save_note_calls.write(", "calls = save_note_calls.write(", 30}},
    };
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.mutant;
}

// The cases run as the suite Mutants/FailureReport; the plain TESTs further down that use the same
// name form a suite without the prefix.
class FailureReport : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureReport, ShowsTheCheckTextPositionAndFailedSummary) {
    const FailureCase& c = GetParam();
    const Position position =
        find_in_source(mutant_root(c.mutant), c.locator.anchor, c.locator.token, c.locator.skip);
    ASSERT_NE(position.line, 0u) << "check not found in the test file";
    const auto result = run(mutant_dir + "/" + c.mutant, {"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, "");

    // The note test comes first whichever one fails. For mutant_summary_date_lost, `passing` is
    // the note test, so `first` is the note test with `ok` and `second` the summary test with
    // `FAILED`.
    const std::string passing = c.failing_test == note_test ? summary_test : note_test;
    const std::string first = c.failing_test == note_test ? c.failing_test : passing;
    const std::string second = c.failing_test == note_test ? passing : c.failing_test;
    const auto word = [&](const std::string& name) {
        return name == c.failing_test ? "FAILED" : "ok";
    };
    const std::string expected_head =
        "\nrunning 2 tests\ntest " + first + " ... " + word(first) + "\ntest " + second + " ... " +
        word(second) + "\n\nfailures:\n\n---- " + c.failing_test + " stdout ----\n\n";
    // Has to stop the test on a mismatch: equality proves that the output is at least as long as
    // the head, and without that the substr below could throw.
    ASSERT_EQ(result.out.substr(0, expected_head.size()), expected_head) << result.out;

    // Has to match all that follows the head, so nothing may come after the summary. The thread
    // number and the time are open, while line and column must be exactly those found in the
    // source.
    const std::string expected_report =
        "thread '" + c.failing_test + R"(' \(\d+\) panicked at )" + escape_regex(test_file) + ":" +
        std::to_string(position.line) + ":" + std::to_string(position.column) + ":\n" +
        escape_regex(c.failure_text + "\n" + backtrace_note + "\n") + "\n\nfailures:\n    " +
        c.failing_test +
        R"(\n\ntest result: FAILED\. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in \d+\.\d\ds\n\n)";
    EXPECT_TRUE(
        std::regex_match(result.out.substr(expected_head.size()), std::regex(expected_report)))
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(Mutants, FailureReport, testing::ValuesIn(failure_cases()),
                         [](const auto& row) { return row.param.mutant; });

TEST(FailureReport, TwoFailuresCarryTheBacktraceNoteOnce) {
    const auto result = run(mutant_dir + "/mutant_both_fail", {});
    EXPECT_EQ(result.status, 101);
    std::size_t notes = 0;
    for (std::size_t at = result.out.find(backtrace_note); at != std::string::npos;
         at = result.out.find(backtrace_note, at + 1)) {
        // Counting goes on one character after each hit, so it ends once no further note is found.
        // Either test may fail first here, as the thread count is left open.
        ++notes;
    }
    EXPECT_EQ(notes, 1u) << result.out;
    EXPECT_NE(result.out.find("---- " + note_test + " stdout ----"), std::string::npos);
    EXPECT_NE(result.out.find("---- " + summary_test + " stdout ----"), std::string::npos);
    EXPECT_NE(result.out.find("\nfailures:\n    " + note_test + "\n    " + summary_test + "\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 2 failed;"), std::string::npos);
}

TEST(FailureReport, TheBacktraceSettingChoosesTheStackPart) {
    if (test_support::runs_windows_programs()) {
        GTEST_SKIP() << "Windows backtraces name frames without scope, parameters or "
                        "source-relative paths";
    }
    // Frame 0 has to be the test function itself. The text ends at the colon, leaving line and
    // column open.
    const std::string test_frame =
        "  0: " + summary_test + "()\n             at " + test_file + ":";
    auto options = clean_options();
    options.env["VERDICT_BACKTRACE"] = "1";
    const auto short_trace = run(mutant_dir + "/mutant_summary_date_lost", {"summary"}, options);
    EXPECT_EQ(short_trace.status, 101);
    EXPECT_NE(short_trace.out.find("\nstack backtrace:\n" + test_frame), std::string::npos)
        << short_trace.out;
    // The short trace leaves out the library's own frames, and the note that tells how to get a
    // trace is not printed beside one.
    EXPECT_EQ(short_trace.out.find("verdict::"), std::string::npos) << short_trace.out;
    EXPECT_EQ(short_trace.out.find(backtrace_note), std::string::npos);

    options.env["VERDICT_BACKTRACE"] = "full";
    const auto full_trace = run(mutant_dir + "/mutant_summary_date_lost", {"summary"}, options);
    EXPECT_NE(full_trace.out.find("verdict::fail("), std::string::npos) << full_trace.out;
    // Searched without a frame number, unlike the short trace: here the library's frames are kept,
    // so the test function need not be frame 0.
    EXPECT_NE(full_trace.out.find(summary_test + "()\n             at " + test_file + ":"),
              std::string::npos);

    options.env["VERDICT_BACKTRACE"] = "0";
    const auto no_trace = run(mutant_dir + "/mutant_summary_date_lost", {"summary"}, options);
    EXPECT_EQ(no_trace.out.find("stack backtrace:"), std::string::npos);
    EXPECT_NE(no_trace.out.find(backtrace_note), std::string::npos);
}

TEST(FailureReport, WithoutCaptureTheReportGoesToStandardError) {
    const auto result =
        run(mutant_dir + "/mutant_summary_date_lost", {"--no-capture", "--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    // The thread number follows the parenthesis, so the search stops there.
    EXPECT_NE(result.err.find("thread '" + summary_test + "' ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("last shipment date present\n  left: None"), std::string::npos);
    // The failures section lists the name only: there is no captured output.
    EXPECT_NE(result.out.find("\nfailures:\n\nfailures:\n    " + summary_test + "\n"),
              std::string::npos)
        << result.out;
}

}  // namespace
