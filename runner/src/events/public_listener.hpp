#pragma once

#include <memory>
#include <string_view>

#include "events/listener.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

// The listeners a user added, behind one listener of the run that turns each
// event into the public values; it also keeps the results of the run.
[[nodiscard]] std::unique_ptr<Listener> make_public_listener();

// Whether the user put a report of their own in place of the format on
// standard output, and that report behind a listener of the run (null when
// the user removed the report).
[[nodiscard]] bool console_report_replaced();
[[nodiscard]] std::unique_ptr<Listener> make_console_replacement();

// What the user's listeners hear on a test's own thread: its start, in a
// process that runs tests for another's report (the reporting process hears
// it from the run); the end of its body; each failed check (a CheckFailureHook).
void tell_test_start_for_worker(const TestDescriptor& test);
void tell_test_end(const TestDescriptor& test);
void tell_check_failed(std::string_view test, std::string_view message, SourcePosition where);

}  // namespace verdict
