// JSON event lines and the JUnit document of the real executable.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e_support.hpp"
#include "junit_schema.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace e2e;
using test_support::lines_of;

// Runs the executable, or a mutant whose tests both fail, with the json or junit format and
// compares what it prints. run_format adds the options and the setting that go with the format.
// The helpers after it build the expected texts, plain where every character is known and as
// regular expressions where a time, thread number or position varies. Python's parser and the
// JUnit schema check judge the same output independently of those texts, so malformed output shows
// even where a comparison is loose.
const std::string seconds = R"(\d+(\.\d+)?)";
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

test_support::ProcessResult run_format(const std::string& path, const std::string& format,
                                       std::vector<std::string> args = {}) {
    auto options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    args.insert(args.begin(), {"-Z", "unstable-options", "--format", format});
    return run(path, std::move(args), options);
}

// Python's parser as the judge: every line one JSON object, the text ending
// with a line break. Empty when all is well.
std::string json_errors(const std::string& text) {
    // After `-c` and the script, the text arrives as sys.argv[1]. A text of `{}` and a line break
    // splits into `{}` and an empty piece; that last piece proves the line break and is left out
    // of the loop. An empty text passes too, as it splits into one empty piece. Python would
    // accept NaN and Infinity, which are not JSON, so parse_constant turns them into errors. A
    // failed assert ends with a status other than 0.
    static const std::string script = R"(import json, sys
def reject(constant):
    raise ValueError("not JSON: " + constant)
lines = sys.argv[1].split("\n")
assert lines[-1] == "", "no line break at the end"
for line in lines[:-1]:
    assert isinstance(json.loads(line, parse_constant=reject), dict), line
)";
    // The system's own interpreter starts fastest; a managed one is found on the path.
    const std::vector<std::string> python =
        std::filesystem::exists("/usr/bin/python3")
            ? std::vector<std::string>{"/usr/bin/python3"}
            : std::vector<std::string>{"/usr/bin/env", "python3"};
    std::vector<std::string> argv = python;
    argv.insert(argv.end(), {"-c", script, text});
    const auto result = test_support::run_process(argv);
    return result.status == 0
               ? ""
               : "python3 status " + std::to_string(result.status) + ": " + result.err;
}

std::string started(const std::string& name) {
    return R"({ "type": "test", "event": "started", "name": ")" + name + R"(" })";
}

std::string passed(const std::string& name) {
    return R"({ "type": "test", "name": ")" + name + R"(", "event": "ok" })";
}

// Returns a regular expression, not a text to compare. The fixed part is escaped as a whole, while
// the time is left to `seconds`, and the closing brace is therefore escaped by hand. For ("ok", 2,
// 0, 0) it accepts an end line with 2 passed, 0 failed, 0 filtered out and a time such as 0.01.
std::string run_end_pattern(const std::string& event, int passed, int failed, int filtered) {
    return escape_regex(R"({ "type": "suite", "event": ")" + event + R"(", "passed": )" +
                        std::to_string(passed) + R"(, "failed": )" + std::to_string(failed) +
                        R"(, "ignored": 0, "measured": 0, "filtered_out": )" +
                        std::to_string(filtered) + R"(, "exec_time": )") +
           seconds + " \\}";
}

TEST(JsonReport, PassingRunLineForLine) {
    const auto result = run_format(executable, "json", {"--test-threads", "1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    const auto lines = lines_of(result.out);
    // One line opens the suite, each of the two tests has two, one closes the suite, and the empty
    // seventh follows the last line break.
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[0], R"({ "type": "suite", "event": "started", "test_count": 2 })");
    EXPECT_EQ(lines[1], started(note_test));
    EXPECT_EQ(lines[2], passed(note_test));
    EXPECT_EQ(lines[3], started(summary_test));
    EXPECT_EQ(lines[4], passed(summary_test));
    EXPECT_TRUE(matches(lines[5], run_end_pattern("ok", 2, 0, 0))) << lines[5];
    EXPECT_EQ(lines[6], "");
}

TEST(JsonReport, ParallelRunStartsEachTestBeforeItsResult) {
    const auto result = run_format(executable, "json", {"--test-threads", "2"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[0], R"({ "type": "suite", "event": "started", "test_count": 2 })");
    for (const std::string& name : {note_test, summary_test}) {
        const auto start = std::find(lines.begin(), lines.end(), started(name));
        const auto end = std::find(lines.begin(), lines.end(), passed(name));
        // Only the result needs this check. If the started line were missing, `start` would be
        // lines.end(), which lies after a found `end`, and the comparison below would fail.
        ASSERT_NE(end, lines.end()) << result.out;
        EXPECT_LT(start, end) << result.out;
    }
    EXPECT_TRUE(matches(lines[5], run_end_pattern("ok", 2, 0, 0))) << lines[5];
}

TEST(JsonReport, FilteredRunCountsWhatWasLeftOut) {
    const auto result = run_format(executable, "json", {"--skip", "note"});
    EXPECT_EQ(result.status, 0);
    const auto lines = lines_of(result.out);
    // The test left out has no lines of its own: suite start, one test's two lines, suite end and
    // the empty rest make 5, so the end stands at index 3 instead of 5.
    ASSERT_EQ(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[0], R"({ "type": "suite", "event": "started", "test_count": 1 })");
    EXPECT_TRUE(matches(lines[3], run_end_pattern("ok", 1, 0, 1))) << lines[3];
}

TEST(JsonReport, ShuffledRunNamesItsSeedFirst) {
    const auto result = run_format(executable, "json", {"--shuffle-seed", "7"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    EXPECT_EQ(lines_of(result.out)[0],
              R"({ "type": "suite", "event": "started", "test_count": 2, "shuffle_seed": 7 })");
}

TEST(JsonReport, ReportTimeAddsExecTimeToResults) {
    const auto result = run_format(executable, "json", {"--test-threads", "1", "--report-time"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    // With one thread the results are at indexes 2 and 4, each behind its started line.
    for (const auto& [line, name] : {std::pair{lines[2], note_test}, {lines[4], summary_test}}) {
        EXPECT_TRUE(matches(line, escape_regex(R"({ "type": "test", "name": ")" + name +
                                               R"(", "event": "ok", "exec_time": )") +
                                      seconds + " \\}"))
            << line;
    }
}

// The failure report a test wrote: an empty line, the position line, then
// `lines`; `line_break` is how the format writes a line feed.
std::string report_pattern(const std::string& name, const std::vector<std::string>& lines,
                           const std::string& line_break) {
    // `line_break` goes before the position line and before each of `lines`, and once more at the
    // end. It has to be escaped: JSON passes a backslash and an n, which a regular expression
    // would otherwise read as a real line feed. For one line `x` in JSON the pattern accepts
    // \nthread 'name' (17) panicked at file:3:5:\nx\n on a single output line.
    std::string pattern = escape_regex(line_break + "thread '" + name + "' (") +
                          R"(\d+\) panicked at )" + escape_regex(test_file) + R"(:\d+:\d+:)";
    for (const std::string& line : lines) pattern += escape_regex(line_break + line);
    return pattern + escape_regex(line_break);
}

// Only the first failure of a run carries the backtrace note.
const std::vector<std::string> note_failure = {"SaveNote dispatch should succeed", backtrace_note};
// Holds no note because the note test fails first; that order is sure only with one thread, so the
// tests using these lists ask for one.
const std::vector<std::string> summary_failure = {"unknown recipient should return None"};

TEST(JsonReport, FailedResultsCarryTheCapturedOutput) {
    const auto result =
        run_format(mutant_dir + "/mutant_both_fail", "json", {"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    const auto failed = [](const std::string& name, const std::vector<std::string>& report) {
        return escape_regex(R"({ "type": "test", "name": ")" + name +
                            R"(", "event": "failed", "stdout": ")") +
               report_pattern(name, report, "\\n") + "\" \\}";
    };
    EXPECT_EQ(lines[1], started(note_test));
    EXPECT_TRUE(matches(lines[2], failed(note_test, note_failure))) << lines[2];
    EXPECT_EQ(lines[3], started(summary_test));
    EXPECT_TRUE(matches(lines[4], failed(summary_test, summary_failure))) << lines[4];
    EXPECT_TRUE(matches(lines[5], run_end_pattern("failed", 0, 2, 0))) << lines[5];
}

TEST(JsonReport, ListingLineForLine) {
    const auto result = run_format(executable, "json", {"--list"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json_errors(result.out), "") << result.out;
    std::string expected = "{ \"type\": \"suite\", \"event\": \"discovery\" }\n";
    for (const std::string& name : {note_test, summary_test}) {
        const Position at = find_in_source(source_root, "VERDICT_TEST(" + name, name);
        ASSERT_NE(at.line, 0u) << name;
        const std::string line = std::to_string(at.line);
        // A name stands on one line, so start and end share it, and the end column is the one just
        // after the name: a name of 10 characters at column 14 ends at 24.
        expected += R"({ "type": "test", "event": "discovered", "name": ")" + name +
                    R"(", "ignore": false, "ignore_message": "", "source_path": ")" + test_file +
                    R"(", "start_line": )" + line + R"(, "start_col": )" +
                    std::to_string(at.column) + R"(, "end_line": )" + line + R"(, "end_col": )" +
                    std::to_string(at.column + name.size()) + " }\n";
    }
    expected +=
        R"({ "type": "suite", "event": "completed", "tests": 2, "benchmarks": 0, "total": 2, "ignored": 0 })"
        "\n";
    EXPECT_EQ(result.out, expected);
}

// The count of tests is fixed at 2, so this suits unfiltered runs. The space before the closing
// bracket is part of the expected text.
std::string suite_head(int failed) {
    return R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
           std::to_string(failed) + R"(" tests="2" skipped="0" >)";
}

const std::string suite_tail = "<system-out/><system-err/></testsuite></testsuites>\n";

TEST(JunitReport, PassingRunIsOneValidLine) {
    const auto result = run_format(executable, "junit", {"--test-threads", "1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Without --report-time the time is written as a plain 0, so the whole document can be
    // compared as text.
    EXPECT_EQ(result.out, declaration + suite_head(0) +
                              R"(<testcase classname="integration" name=")" + note_test +
                              R"(" time="0"/>)" + R"(<testcase classname="integration" name=")" +
                              summary_test + R"(" time="0"/>)" + suite_tail);
    EXPECT_EQ(test_support::junit_schema_errors(result.out), "");
}

TEST(JunitReport, BothFailingGiveTwoFailuresWithTheirOutput) {
    const auto result =
        run_format(mutant_dir + "/mutant_both_fail", "junit", {"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, "");
    // Line feeds of the output become "&#xA;" between character-data sections.
    const auto failed_case = [](const std::string& name, const std::vector<std::string>& report) {
        // The report begins with an empty line, so the first character-data section is empty:
        // `<![CDATA[` is followed at once by `]]>&#xA;<![CDATA[thread`. The break at the end of
        // the report likewise opens a last empty section, which the final `]]>` closes.
        return escape_regex(R"(<testcase classname="integration" name=")" + name +
                            R"(" time="0"><failure type="assert"/><system-out><![CDATA[)") +
               report_pattern(name, report, "]]>&#xA;<![CDATA[") +
               escape_regex("]]></system-out></testcase>");
    };
    EXPECT_TRUE(matches(result.out, escape_regex(declaration + suite_head(2)) +
                                        failed_case(note_test, note_failure) +
                                        failed_case(summary_test, summary_failure) +
                                        escape_regex(suite_tail)))
        << result.out;
    EXPECT_EQ(test_support::junit_schema_errors(result.out), "");
}

TEST(JunitReport, ReportTimeGivesEachCaseItsTime) {
    const auto result = run_format(executable, "junit", {"--report-time"});
    EXPECT_EQ(result.status, 0);
    // The pattern contains a parenthesis followed by a quote, which would end a plain raw string,
    // hence the delimiter `re`. `[^>]*` keeps the search within one testcase tag.
    const std::regex time_attribute(R"re(<testcase [^>]* time="([^"]*)")re");
    std::size_t cases = 0;
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), time_attribute);
         it != std::sregex_iterator(); ++it, ++cases) {
        const std::string time = (*it)[1];
        EXPECT_TRUE(matches(time, seconds)) << time;
        EXPECT_NE(time, "0");
    }
    // Without this count, a document in which no testcase matched would pass, since the loop would
    // never run.
    EXPECT_EQ(cases, 2u) << result.out;
    EXPECT_EQ(test_support::junit_schema_errors(result.out), "");
}

TEST(JunitReport, ListingIsThePrettyListing) {
    const auto result = run_format(executable, "junit", {"--list"});
    EXPECT_EQ(result.status, 0);
    // No XML is expected here: with --list, the junit format gives the plain text listing.
    EXPECT_EQ(result.out,
              note_test + ": test\n" + summary_test + ": test\n\n2 tests, 0 benchmarks\n");
}

// The deprecation warning of --logfile stays out of a machine-readable report,
// listing or run, and still reaches the user.
TEST(MachineReadableReport, TheLogFileWarningGoesToStandardError) {
    const test_support::ScratchDir scratch;
    const std::string log = scratch.path("run.log");
    for (const std::vector<std::string>& listing : {std::vector<std::string>{}, {"--list"}}) {
        std::vector<std::string> args{"--logfile", log};
        args.insert(args.end(), listing.begin(), listing.end());
        const auto json = run_format(executable, "json", args);
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(json.err, "warning: `--logfile` is deprecated\n");
        EXPECT_EQ(json_errors(json.out), "") << json.out;

        const auto junit = run_format(executable, "junit", args);
        EXPECT_EQ(junit.status, 0) << junit.err;
        EXPECT_EQ(junit.err, "warning: `--logfile` is deprecated\n");
        // The schema fits the run alone, because the junit listing is plain text; there it is
        // enough that the first line is a test name and not the warning.
        if (listing.empty()) {
            EXPECT_EQ(test_support::junit_schema_errors(junit.out), "") << junit.out;
        } else {
            EXPECT_TRUE(junit.out.starts_with(note_test + ": test\n")) << junit.out;
        }
    }
}

}  // namespace
