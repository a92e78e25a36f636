#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "events/outcome.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// The reason an ignored test shows: the one it skipped with, else its descriptor's.
[[nodiscard]] std::optional<std::string_view> ignore_reason(const Outcome& outcome,
                                                            const TestDescriptor& test);

// The measurement text of a benchmark result.
[[nodiscard]] std::string bench_text(const BenchSummary& bench);

// "{result} {name}" for the log file, without the time note.
[[nodiscard]] std::string log_result_word(const Outcome& outcome, const TestDescriptor& test);

// "{count} check(s) failed on threads that belong to no test".
[[nodiscard]] std::string stray_failures_text(std::size_t count);

}  // namespace verdict
