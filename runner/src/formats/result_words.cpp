/*
 * Holds result wording that the formats share. The functions only build text from an outcome and
 * its test, and leave colour, names and writing to their callers.
 */
#include "formats/result_words.hpp"

namespace verdict {

// The view may point into the outcome's note, so it must be used or copied while the outcome
// lives. An empty note counts as none.
std::optional<std::string_view> ignore_reason(const Outcome& outcome, const TestDescriptor& test) {
    if (!outcome.note.empty()) return outcome.note;
    return test.ignore_message;
}

std::string bench_text(const BenchSummary& bench) {
    // A median of 120 and a deviation of 5 read "120 ns/iter (+/- 5)".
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
            if (const auto reason = ignore_reason(outcome, test))
                return "ignored: " + std::string(*reason);
            return "ignored";
        case OutcomeKind::TimeFailed:
            return "failed (time limit exceeded)";
        case OutcomeKind::Bench:
            break;
    }
    return bench_text(outcome.bench);
}

std::string stray_failures_text(std::size_t count) {
    // Only 1 is singular, so 0 reads "0 checks".
    return std::to_string(count) + (count == 1 ? " check" : " checks") +
           " failed on threads that belong to no test";
}

}  // namespace verdict
