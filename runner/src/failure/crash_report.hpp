#pragma once

#include <string_view>

#include "capture/output_buffer.hpp"

namespace verdict {

// What a run has gathered, kept where the handler of a fatal signal, an
// outside stop or an exit can write it out with async-signal-safe calls only.

// Keeps a failed test's captured output, where its failure report is, for a
// crash to show: the last part of it when it is large, and none past a
// bound for the whole run. For the thread recording results (one at a time,
// under the run's lock), outside any handler.
void keep_failure_for_crash(std::string_view test, const OutputBuffer& output) noexcept;

// A file that a crash removes: a report not yet whole. Null for none;
// `path` must live until it is replaced.
void remove_at_crash(const char* path) noexcept;

// Writes to standard error one line per running test: "error: test `NAME`"
// then `own` for the test of the calling thread or `others` for the rest,
// then `event`. Then the failures kept so far and the running tests' output
// so far, and removes the file named for removal. Async-signal-safe; a test
// thread appending its output meanwhile can tear what is shown of it.
void write_crash_report(std::string_view own, std::string_view others,
                        std::string_view event) noexcept;

// Writes "error: {text}\n" to standard error. Async-signal-safe.
void write_error_line(std::string_view text, std::string_view more = {}) noexcept;

}  // namespace verdict
