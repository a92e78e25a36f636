// How a finished test's outcome follows from its expected failure and its end.

#include <gtest/gtest.h>

#include "formats/result_words.hpp"
#include "run/outcome_rules.hpp"

namespace verdict {
namespace {

using std::chrono::milliseconds;

TestDescriptor described(ExpectedFailure expected, std::string_view path = "src/lib.cpp") {
    TestDescriptor test;
    test.name = "t";
    test.source_path = path;
    test.start_line = 12;
    test.start_col = 4;
    test.expected_failure = expected;
    return test;
}

// Three degrees of expectation: the default mode expects no failure, Yes accepts any failure
// whatever its payload, and WithText also demands that the failure's text contain "boom".
const ExpectedFailure not_expected{};
const ExpectedFailure expected_any{ExpectedFailure::Mode::Yes, {}};
const ExpectedFailure expected_boom{ExpectedFailure::Mode::WithText, "boom"};

struct OutcomeCase {
    const char* name;
    ExpectedFailure expected;
    // Holds a failed flag, the failure's text if it had any, and the type name of a payload that
    // is not text. An empty initializer stands for a body that ended without failing.
    BodyEnd end;
    OutcomeKind kind;
    std::string note;
};

// Expected text is matched as a substring, so "a boom here" satisfies "boom". A payload without
// text can satisfy only an expectation that names no text. Both quoted strings in a mismatch note
// are escaped, and the labels are padded so that their colons line up; the notes are compared
// character by character.
TEST(DetermineOutcome, FollowsTheExpectedFailureTable) {
    const std::vector<OutcomeCase> cases{
        {"passes", not_expected, {}, OutcomeKind::Passed, ""},
        {"fails", not_expected, {true, "x", ""}, OutcomeKind::Failed, ""},
        {"expected and failed", expected_any, {true, "x", ""}, OutcomeKind::Passed, ""},
        {"expected, non-text payload",
         expected_any,
         {true, std::nullopt, "int"},
         OutcomeKind::Passed,
         ""},
        {"text found", expected_boom, {true, "a boom here", ""}, OutcomeKind::Passed, ""},
        {"text missing",
         expected_boom,
         {true, "it's \"fine\"", ""},
         OutcomeKind::FailedWithNote,
         "panic did not contain expected string\n      panic message: \"it's \\\"fine\\\"\"\n"
         " expected substring: \"boom\""},
        {"payload not text",
         expected_boom,
         {true, std::nullopt, "int"},
         OutcomeKind::FailedWithNote,
         "expected panic with string value,\n found non-string value: `int`\n"
         "     expected substring: \"boom\""},
        {"did not fail",
         expected_any,
         {},
         OutcomeKind::FailedWithNote,
         "test did not panic as expected at src/lib.cpp:12:4"},
        {"did not fail, with text",
         expected_boom,
         {},
         OutcomeKind::FailedWithNote,
         "test did not panic as expected at src/lib.cpp:12:4"},
    };
    for (const OutcomeCase& c : cases) {
        const Outcome outcome = determine_outcome(described(c.expected), c.end);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.note, c.note) << c.name;
    }
}

TEST(DetermineOutcome, NoPositionWithoutASourcePath) {
    const Outcome outcome = determine_outcome(described(expected_any, ""), {});
    EXPECT_EQ(outcome.note, "test did not panic as expected");
}

// The critical limit is inclusive: 20 ms fails, while 19 ms and one nanosecond short of 20 ms
// pass, even though both are past the 10 ms warning limit. Only a passed outcome can change; one
// that has already failed keeps its kind.
TEST(TimeLimit, FailsAPassedTestAtOrOverItsCriticalLimitWhenEnforced) {
    TestDescriptor test = described(not_expected);
    test.test_kind = TestKind::Integration;
    TimeOptions enforced;
    enforced.enforce = true;
    enforced.integration = {milliseconds(10), milliseconds(20)};
    // Copied after the limits are set, so the two option sets differ in enforcement alone.
    TimeOptions reported = enforced;
    reported.enforce = false;

    const auto kind_after = [&](OutcomeKind kind, const std::optional<TimeOptions>& time,
                                std::optional<std::chrono::nanoseconds> elapsed) {
        return apply_time_limit(Outcome(kind), test, time, elapsed).kind;
    };
    EXPECT_EQ(kind_after(OutcomeKind::Passed, enforced, milliseconds(20)), OutcomeKind::TimeFailed);
    EXPECT_EQ(kind_after(OutcomeKind::Passed, enforced, milliseconds(19)), OutcomeKind::Passed);
    EXPECT_EQ(kind_after(OutcomeKind::Passed, reported, milliseconds(50)), OutcomeKind::Passed);
    EXPECT_EQ(kind_after(OutcomeKind::Failed, enforced, milliseconds(50)), OutcomeKind::Failed);
    EXPECT_EQ(kind_after(OutcomeKind::Passed, std::nullopt, milliseconds(50)), OutcomeKind::Passed);
    EXPECT_EQ(
        kind_after(OutcomeKind::Passed, enforced, milliseconds(20) - std::chrono::nanoseconds(1)),
        OutcomeKind::Passed);

    // Limits far past what nanoseconds hold: no test reaches them.
    for (const milliseconds critical : {milliseconds(10'000'000'000'000), milliseconds::max()}) {
        // 10^13 ms is 10^19 ns, more than the roughly 9.22 * 10^18 a signed 64-bit count holds.
        // Were the limit converted to nanoseconds and wrapped, it would turn negative and a
        // year-long test would count as over it.
        enforced.integration = {milliseconds(1), critical};
        EXPECT_EQ(kind_after(OutcomeKind::Passed, enforced, std::chrono::hours(24 * 365)),
                  OutcomeKind::Passed);
    }
}

TEST(TimeLimit, UnknownKindUsesFixedLimits) {
    const TimeLimit limit = time_limit_for(TestKind::Unknown, TimeOptions{});
    EXPECT_EQ(limit.warn, std::chrono::seconds(60));
    EXPECT_EQ(limit.critical, std::chrono::seconds(120));
}

// The text after "failed: " comes from the outcome's note, but the text after "ignored: " comes
// from the descriptor. That is why the ignored outcome is checked both before and after the
// message is set.
TEST(LogFile, ResultWordsNameTheOutcome) {
    TestDescriptor test = described(not_expected);
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::Passed), test), "ok");
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::Failed), test), "failed");
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::FailedWithNote, "why"), test), "failed: why");
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::TimeFailed), test),
              "failed (time limit exceeded)");
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::Ignored), test), "ignored");
    test.ignore_message = "slow";
    EXPECT_EQ(log_result_word(Outcome(OutcomeKind::Ignored), test), "ignored: slow");
}

}  // namespace
}  // namespace verdict
