#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "verdict/bench.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

enum class OutcomeKind { Passed, Failed, FailedWithNote, Ignored, TimeFailed, Bench };

struct Outcome {
    Outcome(OutcomeKind outcome_kind = OutcomeKind::Passed, std::string outcome_note = {},
            BenchSummary measured = {})
        : kind(outcome_kind), note(std::move(outcome_note)), bench(measured) {}

    OutcomeKind kind;
    std::string note;    // FailedWithNote
    BenchSummary bench;  // Bench

    [[nodiscard]] bool failed() const {
        return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithNote ||
               kind == OutcomeKind::TimeFailed;
    }
};

// How a test body ended.
struct BodyEnd {
    bool failed = false;
    // The failure payload's text; absent when the payload was not text.
    std::optional<std::string> payload_text;
    // The payload's type, for a payload that is not text.
    std::string payload_type;
};

// The outcome of a finished test from its expected failure and how its body ended.
[[nodiscard]] Outcome determine_outcome(const TestDescriptor& test, const BodyEnd& end);

// A passed outcome becomes a time failure when limits are enforced and the
// test ran at or over its critical limit.
[[nodiscard]] Outcome apply_time_limit(Outcome outcome, const TestDescriptor& test,
                                       const std::optional<TimeOptions>& time,
                                       std::optional<std::chrono::nanoseconds> exec_time);

// The (warning, critical) pair for a test's kind.
[[nodiscard]] TimeLimit time_limit_for(TestKind kind, const TimeOptions& time);

// The measurement text of a benchmark result.
[[nodiscard]] std::string bench_text(const BenchSummary& bench);

// "{result} {name}" for the log file, without the time note.
[[nodiscard]] std::string log_result_word(const Outcome& outcome, const TestDescriptor& test);

}  // namespace verdict
