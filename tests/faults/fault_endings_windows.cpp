#include "fault_endings.hpp"

namespace faults {

// An exception ends the process with its code as the exit status.
Ending bad_access() {
    return {0, static_cast<int>(0xC0000005), "EXCEPTION_ACCESS_VIOLATION (0xC0000005)"};
}

Ending stack_overflow() {
    return {0, static_cast<int>(0xC00000FD), "EXCEPTION_STACK_OVERFLOW (0xC00000FD)"};
}

// abort raises SIGABRT in the C runtime, whose default action exits with 3.
Ending abort_call() {
    return {0, 3, "SIGABRT (abort)"};
}

bool has_pipe_signal() {
    return false;
}

// Wine's C runtime flushes standard output at the end of each printf.
bool printf_waits_for_flush() {
    return false;
}

}  // namespace faults
