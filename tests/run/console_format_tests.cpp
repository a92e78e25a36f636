// The pretty and terse formats for synthetic events, byte for byte.

#include <gtest/gtest.h>

#include <regex>

#include "run_support.hpp"

namespace verdict {
namespace {

using testing_support::CapturedOutput;
using testing_support::deliver;
using testing_support::plain_test;

// Gives the descriptors a body to hold. The tests hand finished results to the formatters, so it
// is never called.
BodyResult unused_body() {
    return BodyResult::success();
}

// Connects a formatter to a captured descriptor so that a test can compare the text written. The
// formatter is given plain pointers to the console and the options, which live in the fixture and
// so outlast a formatter held in a test's local variable. Tests set their options before calling
// formatter().
struct ConsoleFixture : ::testing::Test {
    std::unique_ptr<Formatter> formatter(bool single_thread = false) {
        // This replaces the console, so a formatter from an earlier call must not be used
        // afterwards.
        console = std::make_unique<Console>(Sink(output.fd()));
        return make_formatter({console.get(), &options, single_thread, 0});
    }

    static TestResult result_of(const TestDescriptor& test, OutcomeKind kind,
                                std::string out = {}) {
        // The result points to the descriptor instead of copying it, so the descriptor has to
        // outlive the delivery. No run time is set; a test that wants one adds it.
        return TestResult{&test, Outcome(kind), std::nullopt, OutputBuffer(out)};
    }

    // The summary's run time varies; everything else is fixed.
    std::string text_with_fixed_time() const {
        // Turns "finished in 0.00s", for example, into "finished in T". A time without exactly two
        // decimals is left as it is, so the comparison also guards that format.
        return std::regex_replace(output.text(), std::regex(R"(finished in \d+\.\d\ds)"),
                                  "finished in T");
    }

    CapturedOutput output;
    Options options;
    std::unique_ptr<Console> console;
};

TEST_F(ConsoleFixture, TerseWrapsEvery87ResultsWithAProgressNote) {
    options.format = Format::Terse;
    auto terse = formatter();
    const TestDescriptor test = plain_test("t", unused_body);
    RunState state;
    terse->run_start(200, std::nullopt);
    for (int i = 0; i < 200; ++i) deliver(*terse, result_of(test, OutcomeKind::Passed), state);
    // The summary takes its counts from the state, which the tests fill in by hand.
    state.total = state.passed = 200;
    terse->run_end(state);
    // 200 results make two full rows of 87 and a rest of 26. The notes give the running count, 87
    // and then 174; the unfinished row gets none and is followed directly by the summary's own
    // newline.
    const std::string expected = "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                                 std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                                 "\ntest result: ok. 200 passed; 0 failed; 0 ignored; 0 measured; "
                                 "0 filtered out; finished in T\n\n";
    EXPECT_EQ(text_with_fixed_time(), expected);
}

TEST_F(ConsoleFixture, TerseFailureAfterFiveDotsGetsItsOwnLine) {
    options.format = Format::Terse;
    auto terse = formatter();
    const TestDescriptor pass = plain_test("pass", unused_body);
    const TestDescriptor ignored = plain_test("skipped", unused_body);
    const TestDescriptor broken = plain_test("broken", unused_body);
    RunState state;
    terse->run_start(7, std::nullopt);
    for (int i = 0; i < 4; ++i) deliver(*terse, result_of(pass, OutcomeKind::Passed), state);
    deliver(*terse, result_of(ignored, OutcomeKind::Ignored), state);
    deliver(*terse, result_of(broken, OutcomeKind::Failed), state);
    deliver(*terse, result_of(pass, OutcomeKind::Passed), state);
    // Four passes and one ignored test make `....i`. The failure first closes that row with its
    // progress, 5 of 7, and then takes a line of its own, so the last dot starts a new row.
    EXPECT_EQ(output.text(), "\nrunning 7 tests\n....i 5/7\nbroken --- FAILED\n.");
}

TEST_F(ConsoleFixture, TerseWritesTheFailuresSectionEvenWhenOnlyTimeLimitsFailed) {
    options.format = Format::Terse;
    auto terse = formatter();
    const TestDescriptor slow = plain_test("slow", unused_body);
    RunState state;
    state.total = 1;
    state.failed = 1;
    // The test is put in time_failures while failures stays empty. Both headings are therefore
    // expected, with neither an output nor a name below them.
    state.time_failures.push_back({&slow, OutputBuffer("")});
    terse->run_end(state);
    EXPECT_EQ(text_with_fixed_time(),
              "\nfailures:\n\nfailures:\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; "
              "0 measured; 0 filtered out; finished in T\n\n");
}

TEST_F(ConsoleFixture, TerseNamesTheIgnoreMessageOfALoneIgnoredTest) {
    options.format = Format::Terse;
    auto terse = formatter();
    TestDescriptor lone = plain_test("lone", unused_body);
    lone.ignore = true;
    lone.ignore_message = "needs a database";
    RunState state;
    // The one test of the run is the ignored one, and this is the case in which the reason follows
    // the summary.
    state.total = 1;
    state.ignored = 1;
    state.ignores.push_back({&lone, OutputBuffer("")});
    terse->run_end(state);
    EXPECT_TRUE(text_with_fixed_time().ends_with(
        "finished in T\n\ntest: lone, ignore_message: needs a database\n\n"));
}

TEST_F(ConsoleFixture, PrettyFailuresShowOutputsThenSortedNames) {
    auto pretty = formatter();
    const TestDescriptor zeta = plain_test("zeta", unused_body);
    const TestDescriptor alpha = plain_test("alpha", unused_body);
    RunState state;
    state.total = 3;
    state.passed = 1;
    state.failed = 2;
    state.filtered_out = 4;
    // The outputs come in the order they were added, but the names are sorted, which is why zeta
    // is added before alpha. The byte 0xFF can't occur in UTF-8 and is written as the replacement
    // character, EF BF BD. Alpha has no output and so gets no output heading, though its name is
    // still listed.
    state.failures.push_back({&zeta, OutputBuffer("\nzeta says \xff\n")});
    state.failures.push_back({&alpha, OutputBuffer("")});
    pretty->run_end(state);
    EXPECT_EQ(text_with_fixed_time(),
              "\nfailures:\n\n---- zeta stdout ----\n\nzeta says \xEF\xBF\xBD\n\n"
              "\nfailures:\n    alpha\n    zeta\n"
              "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 4 filtered out; "
              "finished in T\n\n");
}

TEST_F(ConsoleFixture, PrettyShowsSuccessesOutputWhenAsked) {
    options.show_output = true;
    auto pretty = formatter();
    const TestDescriptor chatty = plain_test("chatty", unused_body);
    RunState state;
    state.total = state.passed = 1;
    // The output keeps its own newline, and a blank line follows before the list of names.
    state.successes.push_back({&chatty, OutputBuffer("hi\n")});
    pretty->run_end(state);
    EXPECT_TRUE(text_with_fixed_time().starts_with(
        "\nsuccesses:\n\n---- chatty stdout ----\nhi\n\n\nsuccesses:\n    chatty\n\ntest result: "
        "ok."));
}

TEST_F(ConsoleFixture, PrettyTestLinesCarryModeAndResultWords) {
    auto pretty = formatter();
    TestDescriptor should = plain_test("should", unused_body);
    should.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    TestDescriptor ignored = plain_test("ignored", unused_body);
    ignored.ignore = true;
    ignored.ignore_message = "slow";
    // The ignored test expects a panic as well, yet its line must not carry the "should panic"
    // note that the first test's line has.
    ignored.expected_failure = should.expected_failure;
    TestDescriptor timed = plain_test("timed", unused_body);
    RunState state;
    // A count of 1 gives the singular "1 test". Three results follow regardless, as only the
    // heading uses this number here.
    pretty->run_start(1, std::nullopt);
    deliver(*pretty, result_of(should, OutcomeKind::Passed), state);
    deliver(*pretty, result_of(ignored, OutcomeKind::Ignored), state);
    deliver(*pretty, result_of(timed, OutcomeKind::TimeFailed), state);
    EXPECT_EQ(output.text(),
              "\nrunning 1 test\n"
              "test should - should panic ... ok\n"
              "test ignored ... ignored, slow\n"
              "test timed ... FAILED (time limit exceeded)\n");
}

TEST_F(ConsoleFixture, PrettyTimeNoteHasThreeDecimals) {
    // This test sets both the time options and the run time. The test above has neither, and its
    // result lines show no time.
    options.time_options = TimeOptions{};
    auto pretty = formatter(true);
    const TestDescriptor test = plain_test("timed", unused_body);
    RunState state;
    // Start and result are reported by separate calls, but the name may appear only once in the
    // finished line.
    pretty->test_start(test);
    TestResult result = result_of(test, OutcomeKind::Passed);
    // 12,600 microseconds are 0.0126 seconds, shown as 0.013 because the third decimal is rounded;
    // cutting it off would give 0.012.
    result.exec_time = std::chrono::microseconds(12'600);
    pretty->test_result(result, state);
    EXPECT_EQ(output.text(), "test timed ... ok <0.013s>\n");
}

TEST_F(ConsoleFixture, RunStartShowsTheShuffleSeed) {
    auto pretty = formatter();
    // The seed is the largest unsigned 64-bit value, so printing it through a signed type would
    // show -1.
    pretty->run_start(0, 18446744073709551615u);
    EXPECT_EQ(output.text(), "\nrunning 0 tests (shuffle seed: 18446744073709551615)\n");
}

TEST_F(ConsoleFixture, PrettyListingCountsTestsAndBenchmarks) {
    auto pretty = formatter();
    const TestDescriptor test = plain_test("a", unused_body);
    pretty->list_start();
    // The same descriptor is listed twice, so the word after the name has to come from the kind
    // passed in and not from the test.
    pretty->list_test(test, ListedKind::Test);
    pretty->list_test(test, ListedKind::Benchmark);
    pretty->list_end(1, 1, 0);
    EXPECT_EQ(output.text(), "a: test\na: benchmark\n\n1 test, 1 benchmark\n");
}

TEST_F(ConsoleFixture, EmptyListingsPrintOnlyTheCountsOrNothing) {
    auto pretty = formatter();
    // With nothing listed, the blank line that separates the names from the counts is left out,
    // and zero takes the plural.
    pretty->list_end(0, 0, 0);
    EXPECT_EQ(output.text(), "0 tests, 0 benchmarks\n");

    // A second capture keeps the terse output apart from the pretty text already written to the
    // fixture's own.
    CapturedOutput terse_output;
    options.format = Format::Terse;
    const Console terse_console{Sink(terse_output.fd())};
    auto terse = make_formatter({&terse_console, &options, false, 0});
    terse->list_end(0, 0, 0);
    // The terse listing ends without any counts, so an empty one writes nothing at all.
    EXPECT_EQ(terse_output.text(), "");
}

}  // namespace
}  // namespace verdict
