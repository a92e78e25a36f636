#pragma once

#include <chrono>

#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

// Whether a test that ran for `elapsed` reached `limit`. Any limit the
// settings accept works: the limit in nanoseconds could overflow, while whole
// milliseconds of the elapsed time compare the same.
[[nodiscard]] constexpr bool reached(std::chrono::nanoseconds elapsed,
                                     std::chrono::milliseconds limit) {
    return std::chrono::floor<std::chrono::milliseconds>(elapsed) >= limit;
}

// The (warning, critical) pair for a test's kind.
[[nodiscard]] inline TimeLimit time_limit_for(TestKind kind, const TimeOptions& time) {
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
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

}  // namespace verdict
