#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "events/outcome.hpp"
#include "verdict/listener.hpp"

namespace verdict {

// A run begins: the same value the public listeners hear.
using RunStart = RunStartInfo;

// The counts of a run, as the run_end event gives them: the counts a user's
// listener hears, and what only the runner's reports show. Only counts: a
// listener that shows names or output at the end keeps them from the results.
struct RunSummary : RunCounts {
    // Failed checks on threads that belong to no test, by the run's end.
    std::size_t stray_failures = 0;

    // Counts one result of this kind.
    void count(OutcomeKind kind) {
        switch (kind) {
            case OutcomeKind::Passed:
                ++passed;
                break;
            case OutcomeKind::Failed:
            case OutcomeKind::FailedWithNote:
            case OutcomeKind::TimeFailed:
                ++failed;
                break;
            case OutcomeKind::Ignored:
                ++ignored;
                break;
            case OutcomeKind::Bench:
                ++measured;
                break;
        }
    }
};

enum class ListedKind { Test, Benchmark };

// The counts of a listing, as its last event gives them.
struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    // Of both, those marked ignored.
    std::size_t ignored = 0;
};

}  // namespace verdict
