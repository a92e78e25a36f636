#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verdict {

struct ReportPosition {
    std::string_view file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// Writes the failure report: into the thread's capture buffer when its output
// is captured, else to standard error, under a process-wide lock and in one
// write when it fits the report's 512-byte buffer. Needs no memory beyond
// what capturing it takes, so a test that ran out of memory is reported.
void report_failure(std::string_view message, ReportPosition where);

}  // namespace verdict
