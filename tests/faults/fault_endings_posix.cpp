#include <csignal>

#include "fault_endings.hpp"

namespace faults {

Ending bad_access() {
    return {SIGSEGV, -1, "SIGSEGV (segmentation fault)"};
}

// The overflow is a bad access past the stack's guard page.
Ending stack_overflow() {
    return bad_access();
}

Ending abort_call() {
    return {SIGABRT, -1, "SIGABRT (abort)"};
}

bool has_pipe_signal() {
    return true;
}

bool printf_waits_for_flush() {
    return true;
}

}  // namespace faults
