/*
 * Decides how a finished test counts, first from its expected failure and then from its running
 * time. file_result in the run applies the time rule just before it reports and counts a result,
 * so listeners and totals see the same final outcome.
 */
#include "run/outcome_rules.hpp"

#include "verdict/debug.hpp"

namespace verdict {

Outcome determine_outcome(const TestDescriptor& test, const BodyEnd& end) {
    const ExpectedFailure& expected = test.expected_failure;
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
    if (expected.mode == ExpectedFailure::Mode::Yes) return {OutcomeKind::Passed};
    // Reached only when a particular text is expected; a payload that is not text can never
    // satisfy that, so it fails below with its type named.
    if (end.payload_text) {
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

Outcome apply_time_limit(Outcome outcome, const TestDescriptor& test,
                         const std::optional<TimeOptions>& time,
                         std::optional<std::chrono::nanoseconds> exec_time) {
    // The optional values are tested before the limit is looked up, because the next step
    // dereferences both.
    if (outcome.kind != OutcomeKind::Passed || !time || !time->enforce || !exec_time)
        return outcome;
    if (reached(*exec_time, time_limit_for(test.test_kind, *time).critical)) {
        return {OutcomeKind::TimeFailed};
    }
    return outcome;
}

}  // namespace verdict
