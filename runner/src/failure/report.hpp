#pragma once

#include <string_view>

#include "verdict/source_position.hpp"

namespace verdict {

// Writes the failure report: into the thread's capture buffer when its output
// is captured, else to standard error, under a process-wide lock and in one
// write when it fits the report's 512-byte buffer. Needs no memory beyond
// what capturing it takes, so a test that ran out of memory is reported.
void report_failure(std::string_view message, SourcePosition where);

}  // namespace verdict
