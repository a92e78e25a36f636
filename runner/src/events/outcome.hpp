/*
 * Pairs how a test ended with the data only some endings carry, a note or bench figures, and tells
 * which endings are failures.
 */
#pragma once

#include <string>

#include "verdict/bench.hpp"

namespace verdict {

enum class OutcomeKind { Passed, Failed, FailedWithNote, Ignored, TimeFailed, Bench };

struct Outcome {
    // Not explicit, so a bare OutcomeKind converts to an Outcome with an empty note.
    Outcome(OutcomeKind outcome_kind = OutcomeKind::Passed, std::string outcome_note = {},
            BenchSummary measured = {})
        : kind(outcome_kind), note(std::move(outcome_note)), bench(measured) {}

    OutcomeKind kind;
    std::string note;    // FailedWithNote; Ignored: the reason of a skip at run time
    BenchSummary bench;  // Bench

    // Ignored and Bench do not count as failed.
    [[nodiscard]] bool failed() const {
        return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithNote ||
               kind == OutcomeKind::TimeFailed;
    }
};

}  // namespace verdict
