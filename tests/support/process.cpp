/*
 * Helpers for both ends of a run_process call: one adds sanitizer settings to its options, the
 * other splits captured text.
 */
#include "process.hpp"

#include <cstdlib>

namespace test_support {

void leave_crashes_to_the_program(ProcessOptions& options) {
    const std::string handlers =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    // Later settings win in a sanitizer's option string, so the caller's other settings stay.
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* current = std::getenv(name);
        options.env[name] = current == nullptr ? handlers : std::string(current) + ":" + handlers;
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            // "a\nb\n" gives "a", "b" and ""; empty text gives one empty line.
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace test_support
