#pragma once

#include <string>
#include <string_view>

namespace verdict {

// Stops the runner: the entry writes a failure report from the main thread
// with this text and ends the process with status 101.
struct FatalError {
    std::string message;
};

// For errors found before any test runs: writes `text` to standard error as
// it stands and ends the process with status 101.
[[noreturn]] void exit_with_errors(std::string_view text) noexcept;

}  // namespace verdict
