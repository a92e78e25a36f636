#pragma once

// How a process ended by a fault looks from outside, on the system the
// tests are built for, and the other ways the systems differ for these tests.

#include <string>

namespace faults {

struct Ending {
    int signal = 0;    // the signal that ended it, where signals end processes
    int status = -1;   // its exit status otherwise
    std::string name;  // what the crash report calls it
};

[[nodiscard]] Ending bad_access();
[[nodiscard]] Ending stack_overflow();
[[nodiscard]] Ending abort_call();

// Whether the system has SIGPIPE, for tests of what the runner does with it.
[[nodiscard]] bool has_pipe_signal();

// Whether a line printed with printf waits in the C runtime's buffer until
// the runner flushes it, rather than being written at once.
[[nodiscard]] bool printf_waits_for_flush();

}  // namespace faults
