/*
 * Turns how a test body ended into an Outcome and puts outcomes into words for a log.
 * determine_outcome weighs the body's end against the test's expected failure, and
 * apply_time_limit may then turn a pass into a time failure, so it has to run second. No state is
 * kept between calls: everything comes in through the arguments.
 */
#include "run/outcome.hpp"

#include "verdict/debug.hpp"

namespace verdict {

Outcome determine_outcome(const TestDescriptor& test, const BodyEnd& end) {
    const ExpectedFailure& expected = test.expected_failure;
    // With no failure expected, the flag alone decides and the payload is not looked at.
    if (!expected.expected()) return {end.failed ? OutcomeKind::Failed : OutcomeKind::Passed};
    if (!end.failed) {
        std::string note = "test did not panic as expected";
        if (!test.source_path.empty()) {
            note += " at ";
            note += test.source_path;
            note += ':' + std::to_string(test.start_line) + ':' + std::to_string(test.start_col);
        }
        return {OutcomeKind::FailedWithNote, std::move(note)};
    }
    // This mode accepts any panic, so it must be settled before the payload is compared with a
    // text.
    if (expected.mode == ExpectedFailure::Mode::Yes) return {OutcomeKind::Passed};
    if (end.payload_text) {
        // A case-sensitive substring is enough: "out of range" matches "index out of range", and
        // an empty expected text matches any message.
        if (end.payload_text->find(expected.text) != std::string::npos)
            return {OutcomeKind::Passed};
        return {OutcomeKind::FailedWithNote,
                "panic did not contain expected string\n      panic message: " +
                    debug_string(*end.payload_text) +
                    "\n expected substring: " + debug_string(expected.text)};
    }
    return {OutcomeKind::FailedWithNote,
            "expected panic with string value,\n found non-string value: `" + end.payload_type +
                "`\n     expected substring: " + debug_string(expected.text)};
}

TimeLimit time_limit_for(TestKind kind, const TimeOptions& time) {
    switch (kind) {
        case TestKind::Unit:
            return time.unit;
        case TestKind::Integration:
            return time.integration;
        case TestKind::Example:
            return time.example;
        case TestKind::Unknown:
            break;
    }
    // A test of unknown kind has no limit of its own in the options: it gets a warning at 60
    // seconds and a critical limit of 120.
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

Outcome apply_time_limit(Outcome outcome, const TestDescriptor& test,
                         const std::optional<TimeOptions>& time,
                         std::optional<std::chrono::nanoseconds> exec_time) {
    // Only a pass can change here, so an earlier failure keeps its kind and note. A test without a
    // measured time is never failed for time.
    if (outcome.kind != OutcomeKind::Passed || !time || !time->enforce || !exec_time)
        return outcome;
    // The limit itself is already too long: a test of unknown kind fails at exactly 120 seconds.
    if (*exec_time >= time_limit_for(test.test_kind, *time).critical) {
        return {OutcomeKind::TimeFailed};
    }
    return outcome;
}

std::string bench_text(const BenchSummary& bench) {
    return std::to_string(bench.median_ns) + " ns/iter (+/- " + std::to_string(bench.deviation_ns) +
           ")";
}

std::string log_result_word(const Outcome& outcome, const TestDescriptor& test) {
    switch (outcome.kind) {
        case OutcomeKind::Passed:
            return "ok";
        case OutcomeKind::Failed:
            return "failed";
        case OutcomeKind::FailedWithNote:
            return "failed: " + outcome.note;
        case OutcomeKind::Ignored:
            return test.ignore_message ? "ignored: " + std::string(*test.ignore_message)
                                       : "ignored";
        case OutcomeKind::TimeFailed:
            return "failed (time limit exceeded)";
        case OutcomeKind::Bench:
            // Leaves the switch for the return below it, which also gives the function a value on
            // every path.
            break;
    }
    return bench_text(outcome.bench);
}

}  // namespace verdict
