// The pretty and terse formats for synthetic events, byte for byte.

#include <gtest/gtest.h>

#include <regex>

#include "format_support.hpp"

namespace verdict {
namespace {

using format_test::named;
using format_test::RecordingSink;
using format_test::result_of;

// Drives the pretty and terse console formats with hand-made events and compares the text they
// write. A test sets options first, then calls format(), which builds a listener writing into the
// shared recording, then sends events and reads the recording back. Reading drains the recording,
// so a comparison covers just the text since the previous read; some tests read and discard to
// isolate the summary. The summary given to run_end is filled in by hand, not counted from the
// events sent before it.
struct ConsoleFormats : ::testing::Test {
    // The context holds the address of options, so the listener must not outlive the fixture. The
    // tests keep it in a local variable, which is destroyed before the fixture's members.
    std::unique_ptr<Listener> format(bool single_thread = false) {
        return make_format(recording.context(options, single_thread), false);
    }

    // What was written since the last look; the summary's run time varies,
    // everything else is fixed.
    std::string text_with_fixed_time() const {
        // The pattern takes exactly two decimals, so a run time printed in another shape stays in
        // the text and fails the comparison.
        return std::regex_replace(recording.text(), std::regex(R"(finished in \d+\.\d\ds)"),
                                  "finished in T");
    }

    // The total covers passed, failed and ignored tests only: summary_of(1, 2) gives 3. A test
    // that needs filtered-out tests sets that field afterwards, and the total does not change.
    static RunSummary summary_of(std::size_t passed, std::size_t failed, std::size_t ignored = 0) {
        RunSummary summary;
        summary.total = passed + failed + ignored;
        summary.passed = passed;
        summary.failed = failed;
        summary.ignored = ignored;
        return summary;
    }

    RecordingSink recording;
    Options options;
};

// 200 results split as 87 + 87 + 26. Notes follow the two full rows, counting the results so far
// against the total announced by run_start; the short last row gets none and is ended by the
// newline that opens the summary.
TEST_F(ConsoleFormats, TerseWrapsEvery87ResultsWithAProgressNote) {
    options.format = Format::Terse;
    auto terse = format();
    const TestDescriptor test = named("t");
    terse->run_start({200, std::nullopt});
    for (int i = 0; i < 200; ++i) terse->test_result(result_of(test, {OutcomeKind::Passed}));
    terse->run_end(summary_of(200, 0));
    const std::string expected = "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                                 std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                                 "\ntest result: ok. 200 passed; 0 failed; 0 ignored; 0 measured; "
                                 "0 filtered out; finished in T\n\n";
    EXPECT_EQ(text_with_fixed_time(), expected);
}

// A failure needs a whole line, so the unfinished row is closed first. Four dots and an i make
// five results, hence " 5/7" before the name; the failure itself is not in that count. The next
// pass then starts a new row.
TEST_F(ConsoleFormats, TerseFailureAfterFiveDotsGetsItsOwnLine) {
    options.format = Format::Terse;
    auto terse = format();
    const TestDescriptor pass = named("pass");
    const TestDescriptor ignored = named("skipped");
    const TestDescriptor broken = named("broken");
    terse->run_start({7, std::nullopt});
    for (int i = 0; i < 4; ++i) terse->test_result(result_of(pass, {OutcomeKind::Passed}));
    terse->test_result(result_of(ignored, {OutcomeKind::Ignored}));
    terse->test_result(result_of(broken, {OutcomeKind::Failed}));
    terse->test_result(result_of(pass, {OutcomeKind::Passed}));
    EXPECT_EQ(recording.text(), "\nrunning 7 tests\n....i 5/7\nbroken --- FAILED\n.");
}

// The captured "late" is there to show that it is not printed: with only a time-limit failure both
// headings appear, with neither output nor name beneath them. As no row was open, the failure line
// also comes without a progress note before it.
TEST_F(ConsoleFormats, TerseWritesTheFailuresSectionEvenWhenOnlyTimeLimitsFailed) {
    options.format = Format::Terse;
    auto terse = format();
    const TestDescriptor slow = named("slow");
    terse->test_result(result_of(slow, {OutcomeKind::TimeFailed}, "late"));
    EXPECT_EQ(recording.text(), "slow --- FAILED\n");
    terse->run_end(summary_of(0, 1));
    EXPECT_EQ(text_with_fixed_time(),
              "\nfailures:\n\nfailures:\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; "
              "0 measured; 0 filtered out; finished in T\n\n");
}

// The message comes from the descriptor, which the result only points to, so lone has to live
// until run_end. The summary must count exactly this one test for the case to be a lone one.
TEST_F(ConsoleFormats, TerseNamesTheIgnoreMessageOfALoneIgnoredTest) {
    options.format = Format::Terse;
    auto terse = format();
    TestDescriptor lone = named("lone");
    lone.ignore = true;
    lone.ignore_message = "needs a database";
    terse->test_result(result_of(lone, {OutcomeKind::Ignored}));
    terse->run_end(summary_of(0, 0, 1));
    EXPECT_TRUE(text_with_fixed_time().ends_with(
        "finished in T\n\ntest: lone, ignore_message: needs a database\n\n"));
}

// Zeta is reported before alpha, so the alphabetical list of names cannot come from arrival order.
// Alpha captured nothing and gets no output block, the passing test's output stays hidden, and the
// invalid byte 0xFF is shown as U+FFFD, the bytes EF BF BD.
TEST_F(ConsoleFormats, PrettyFailuresShowOutputsThenSortedNames) {
    auto pretty = format();
    const TestDescriptor zeta = named("zeta");
    const TestDescriptor alpha = named("alpha");
    const TestDescriptor fine = named("fine");
    pretty->test_result(result_of(zeta, {OutcomeKind::Failed}, "\nzeta says \xff\n"));
    pretty->test_result(result_of(fine, {OutcomeKind::Passed}, "unseen"));
    pretty->test_result(result_of(alpha, {OutcomeKind::Failed}));
    // Discards the per-test lines so that the comparison below starts at the failures section.
    static_cast<void>(recording.text());
    RunSummary summary = summary_of(1, 2);
    summary.filtered_out = 4;
    pretty->run_end(summary);
    EXPECT_EQ(text_with_fixed_time(),
              "\nfailures:\n\n---- zeta stdout ----\n\nzeta says \xEF\xBF\xBD\n\n"
              "\nfailures:\n    alpha\n    zeta\n"
              "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 4 filtered out; "
              "finished in T\n\n");
}

TEST_F(ConsoleFormats, AFailuresNoteFollowsItsOutputInTheSectionOnly) {
    const TestDescriptor noted = named("noted");
    for (const Format format_name : {Format::Pretty, Format::Terse}) {
        SCOPED_TRACE(static_cast<int>(format_name));
        options.format = format_name;
        auto console = format();
        // Kept in a named variable, so its output can be checked again after the format has
        // written the note.
        const TestResult result =
            result_of(noted, {OutcomeKind::FailedWithNote, "wrong text"}, "said this\n");
        console->test_result(result);
        static_cast<void>(recording.text());
        console->run_end(summary_of(0, 1));
        EXPECT_TRUE(text_with_fixed_time().starts_with(
            "\nfailures:\n\n---- noted stdout ----\nsaid this\nnote: wrong text\n\n"
            "failures:\n    noted\n"));
        // The result every listener hears keeps the output as captured.
        EXPECT_EQ(result.output.str(), "said this\n");
    }
}

// The output is held back: the line for the test shows only its result, and the text appears in
// the successes section once the run ends.
TEST_F(ConsoleFormats, PrettyShowsSuccessesOutputWhenAsked) {
    options.show_output = true;
    auto pretty = format();
    const TestDescriptor chatty = named("chatty");
    pretty->test_result(result_of(chatty, {OutcomeKind::Passed}, "hi\n"));
    EXPECT_EQ(recording.text(), "test chatty ... ok\n");
    pretty->run_end(summary_of(1, 0));
    EXPECT_TRUE(text_with_fixed_time().starts_with(
        "\nsuccesses:\n\n---- chatty stdout ----\nhi\n\n\nsuccesses:\n    chatty\n\ntest result: "
        "ok."));
}

TEST_F(ConsoleFormats, PrettyTestLinesCarryModeAndResultWords) {
    auto pretty = format();
    TestDescriptor should = named("should");
    should.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    TestDescriptor ignored = named("ignored");
    ignored.ignore = true;
    ignored.ignore_message = "slow";
    // Gives the ignored test the same expected failure as the first one, to show that the "should
    // panic" suffix is left out when a test is ignored.
    ignored.expected_failure = should.expected_failure;
    const TestDescriptor timed = named("timed");
    // The heading repeats the count given here, so it says "1 test" although three results follow.
    // One also exercises the singular word.
    pretty->run_start({1, std::nullopt});
    pretty->test_result(result_of(should, {OutcomeKind::Passed}));
    pretty->test_result(result_of(ignored, {OutcomeKind::Ignored}));
    pretty->test_result(result_of(timed, {OutcomeKind::TimeFailed}));
    EXPECT_EQ(recording.text(),
              "\nrunning 1 test\n"
              "test should - should panic ... ok\n"
              "test ignored ... ignored, slow\n"
              "test timed ... FAILED (time limit exceeded)\n");
}

// 12,600 microseconds are 0.0126 s, which must round to 0.013; cutting off the digits would give
// 0.012. The joined text does not depend on whether the name was written at test_start or together
// with the result.
TEST_F(ConsoleFormats, PrettyTimeNoteHasThreeDecimals) {
    options.time_options = TimeOptions{};
    auto pretty = format(true);
    const TestDescriptor test = named("timed");
    pretty->test_start(test);
    pretty->test_result(
        result_of(test, {OutcomeKind::Passed}, "", std::chrono::microseconds(12'600)));
    EXPECT_EQ(recording.text(), "test timed ... ok <0.013s>\n");
}

TEST_F(ConsoleFormats, RunStartShowsTheShuffleSeed) {
    auto pretty = format();
    // The seed is the largest 64-bit unsigned value, so passing it through a signed or narrower
    // type would show up in the text.
    pretty->run_start({0, 18446744073709551615u});
    EXPECT_EQ(recording.text(), "\nrunning 0 tests (shuffle seed: 18446744073709551615)\n");
}

// The closing counts are those passed to list_end, in the order tests, benchmarks, ignored. A
// blank line separates them from the entries.
TEST_F(ConsoleFormats, PrettyListingCountsTestsAndBenchmarks) {
    auto pretty = format();
    const TestDescriptor test = named("a");
    pretty->list_start();
    pretty->list_test(test, ListedKind::Test);
    pretty->list_test(test, ListedKind::Benchmark);
    pretty->list_end({1, 1, 0});
    EXPECT_EQ(recording.text(), "a: test\na: benchmark\n\n1 test, 1 benchmark\n");
}

// With no entries listed, the pretty format leaves out the blank line before the counts, while the
// terse format writes nothing at all.
TEST_F(ConsoleFormats, EmptyListingsPrintOnlyTheCountsOrNothing) {
    auto pretty = format();
    pretty->list_end({0, 0, 0});
    EXPECT_EQ(recording.text(), "0 tests, 0 benchmarks\n");

    // The format is chosen when the listener is built, so a second one is made after the change.
    // The read above has already emptied the recording.
    options.format = Format::Terse;
    auto terse = format();
    terse->list_end({0, 0, 0});
    EXPECT_EQ(recording.text(), "");
}

}  // namespace
}  // namespace verdict
