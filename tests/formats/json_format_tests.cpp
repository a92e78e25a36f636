// JSON event lines for synthetic events: every byte, and one write per line.

#include "formats/json.hpp"

#include <gtest/gtest.h>

#include "format_support.hpp"

namespace {

using namespace std::chrono_literals;
using format_test::named;
using format_test::RecordingSink;
using format_test::result_of;
using verdict::OutcomeKind;

// Sends events to the JSON formatter and checks the exact object each one becomes. The recording
// keeps write boundaries, so comparing writes() with a list proves both the bytes and that an
// event arrives as a single write ending in a newline; text() is used where only the bytes matter.
// Both calls drain the recording, which lets one test check several events or cases in turn.
// Options are shared through the fixture and are set before a formatter is built.
class JsonLines : public testing::Test {
  protected:
    // Each call gives a new formatter over the same recording. It is built with the address of
    // options, so it must not outlive the fixture.
    verdict::JsonFormatter formatter() const {
        return verdict::JsonFormatter(recording.context(options));
    }

    RecordingSink recording;
    verdict::Options options;
};

// The shuffle_seed field is left out when there is no seed. The second start uses the largest
// 64-bit unsigned value, which must come out as a plain number with every digit kept; going
// through a double would round it.
TEST_F(JsonLines, SuiteAndTestEventsAreOneWriteEach) {
    auto json = formatter();
    const auto test = named("alpha");
    json.run_start({2, std::nullopt});
    json.run_start({1, 18446744073709551615u});
    json.test_start(test);
    json.timeout(test);
    EXPECT_EQ(recording.writes(),
              (std::vector<std::string>{
                  "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n",
                  "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1, "
                  "\"shuffle_seed\": 18446744073709551615 }\n",
                  "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n",
                  "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"alpha\" }\n",
              }));
}

// One row of the result table. The rows are filled by position, so a new field in the middle would
// shift the values of the existing rows. An outcome of {} stands for a pass.
struct ResultCase {
    std::string label;
    verdict::Outcome outcome;
    std::string output;
    // When empty, the result line has no exec_time field.
    std::optional<std::chrono::nanoseconds> time;
    bool show_output = false;
    // This belongs to the test descriptor, not to the result, so the loop copies it there. It is a
    // view, so the text must outlive the row; the table uses literals.
    std::optional<std::string_view> ignore_message;
    std::string fields;  // what follows the name, up to the closing brace
};

TEST_F(JsonLines, ResultCarriesTimeOutputAndExtraByOutcome) {
    // Holds a real newline and real quotes; the matching row expects them as the escapes \n and \"
    // inside the JSON string.
    const std::string note = "panic did not contain expected string\n      panic message: \"a\"";
    const std::vector<ResultCase> cases = {
        {"passed", {}, "", {}, false, {}, R"("event": "ok")"},
        {"passed output hidden", {}, "hello\n", {}, false, {}, R"("event": "ok")"},
        {"passed output shown",
         {},
         "hello\n",
         {},
         true,
         {},
         R"("event": "ok", "stdout": "hello\n")"},
        {"passed empty output shown", {}, "", {}, true, {}, R"("event": "ok")"},
        {"passed timed", {}, "", 12'300'000ns, false, {}, R"("event": "ok", "exec_time": 0.0123)"},
        {"passed timed whole", {}, "", 3s, false, {}, R"("event": "ok", "exec_time": 3)"},
        {"failed",
         {OutcomeKind::Failed},
         "boom\n",
         {},
         false,
         {},
         R"("event": "failed", "stdout": "boom\n")"},
        {"failed without output", {OutcomeKind::Failed}, "", {}, false, {}, R"("event": "failed")"},
        // The output as the test wrote it, without the note the console report adds.
        {"failed with note",
         {OutcomeKind::FailedWithNote, note},
         "out",
         1500ms,
         false,
         {},
         R"("event": "failed", "exec_time": 1.5, "stdout": "out", "message": "panic did not contain expected string\n      panic message: \"a\"")"},
        {"time limit",
         {OutcomeKind::TimeFailed},
         "slow",
         2s,
         false,
         {},
         R"("event": "failed", "exec_time": 2, "stdout": "slow", "reason": "time limit exceeded")"},
        {"ignored", {OutcomeKind::Ignored}, "", {}, false, {}, R"("event": "ignored")"},
        {"ignored with message",
         {OutcomeKind::Ignored},
         "",
         {},
         false,
         "needs \"db\"",
         R"("event": "ignored", "message": "needs \"db\"")"},
        {"output not UTF-8",
         {OutcomeKind::Failed},
         "a\xff\x1b\x7f\tb",
         {},
         false,
         {},
         "\"event\": \"failed\", \"stdout\": \"a\uFFFD\\u001b\\u007f\\tb\""},
    };
    for (const ResultCase& c : cases) {
        // Must come before formatter() below, which builds a new formatter for this case.
        options.show_output = c.show_output;
        auto test = named("alpha");
        test.ignore_message = c.ignore_message;
        formatter().test_result(result_of(test, c.outcome, c.output, c.time));
        // Expects exactly one write, so a stray extra line fails too. Reading also empties the
        // recording for the next case.
        EXPECT_EQ(recording.writes(),
                  std::vector<std::string>{"{ \"type\": \"test\", \"name\": \"alpha\", " +
                                           c.fields + " }\n"})
            << c.label;
    }
}

// The name holds both characters that JSON must escape, a quote and a backslash, and goes through
// two events because they place it differently: before the event field in a result, after it in a
// start.
TEST_F(JsonLines, NamesAreEscaped) {
    auto json = formatter();
    const auto test = named("say \"hi\"\\now");
    json.test_start(test);
    json.test_result(result_of(test, {}));
    EXPECT_EQ(
        recording.text(),
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"say \\\"hi\\\"\\\\now\" }\n"
        "{ \"type\": \"test\", \"name\": \"say \\\"hi\\\"\\\\now\", \"event\": \"ok\" }\n");
}

// The numbers are the median, the deviation and the total measured time. Only the first two reach
// the JSON line, and no event or exec_time field is written.
TEST_F(JsonLines, BenchmarkResultHasItsOwnType) {
    const auto test = named("encode");
    formatter().test_result(result_of(test, {OutcomeKind::Bench, {}, {120, 7, 99'000}}));
    EXPECT_EQ(recording.text(),
              "{ \"type\": \"bench\", \"name\": \"encode\", \"median\": 120, \"deviation\": 7 }\n");
}

// The event word follows the failed count: none gives "ok", two give "failed". The first summary
// leaves its run time unset and still gets "exec_time": 0; the second turns 2250 ms into 2.25. The
// total is not set in either, as the line does not show it.
TEST_F(JsonLines, RunEndAlwaysCarriesTheRunTime) {
    verdict::RunSummary passing;
    passing.passed = 2;
    verdict::RunSummary failing;
    failing.passed = 1;
    failing.failed = 2;
    failing.ignored = 3;
    failing.measured = 4;
    failing.filtered_out = 5;
    failing.run_time = 2250ms;
    auto json = formatter();
    json.run_end(passing);
    json.run_end(failing);
    EXPECT_EQ(recording.writes(),
              (std::vector<std::string>{
                  "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 2, \"failed\": 0, "
                  "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": 0 }\n",
                  "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
                  "\"ignored\": 3, \"measured\": 4, \"filtered_out\": 5, \"exec_time\": 2.25 }\n",
              }));
}

// The backslashes in the path must be doubled in the output, and a missing ignore message is
// written as an empty string, not left out. The kind passed to list_test changes only the type
// field.
TEST_F(JsonLines, ListingDescribesEveryTest) {
    auto plain = named("alpha");
    plain.source_path = "crates\\app\\tests\\t.cpp";
    plain.start_line = 49;
    plain.start_col = 4;
    plain.end_line = 49;
    plain.end_col = 9;
    auto skipped = named("beta");
    skipped.ignore = true;
    skipped.ignore_message = "slow";
    auto json = formatter();
    json.list_start();
    json.list_test(plain, verdict::ListedKind::Test);
    json.list_test(skipped, verdict::ListedKind::Benchmark);
    // The arguments are tests, benchmarks and ignored. The line's total is 1 + 1 = 2: the ignored
    // entry is already one of those two and is not added again.
    json.list_end({1, 1, 1});
    EXPECT_EQ(
        recording.writes(),
        (std::vector<std::string>{
            "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"alpha\", \"ignore\": "
            "false, "
            "\"ignore_message\": \"\", \"source_path\": \"crates\\\\app\\\\tests\\\\t.cpp\", "
            "\"start_line\": 49, \"start_col\": 4, \"end_line\": 49, \"end_col\": 9 }\n",
            "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"beta\", \"ignore\": "
            "true, \"ignore_message\": \"slow\", \"source_path\": \"tests/sample_tests.cpp\", "
            "\"start_line\": 0, \"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n",
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 1, "
            "\"total\": 2, \"ignored\": 1 }\n",
        }));
}

}  // namespace
