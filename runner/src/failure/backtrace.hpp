#pragma once

#include <string>

#include "options/settings.hpp"

namespace verdict {

// VERDICT_BACKTRACE, read on first use and kept for the life of the process.
[[nodiscard]] BacktraceStyle backtrace_style();

// Appends the stack of the calling thread, one frame a line.
void append_backtrace(std::string& out, BacktraceStyle style);

}  // namespace verdict
