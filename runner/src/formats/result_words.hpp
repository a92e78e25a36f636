#pragma once

#include <string>

#include "events/outcome.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// The measurement text of a benchmark result.
[[nodiscard]] std::string bench_text(const BenchSummary& bench);

// "{result} {name}" for the log file, without the time note.
[[nodiscard]] std::string log_result_word(const Outcome& outcome, const TestDescriptor& test);

}  // namespace verdict
