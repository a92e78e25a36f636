#include "fault_suite_system.hpp"

// Windows has no SIGPIPE, which is all the POSIX form tests.
std::vector<const verdict::TestDescriptor*> faults::system_tests() {
    return {};
}
