#pragma once

#include <string>

namespace verdict {

// Stops the runner: the entry writes a failure report from the main thread
// with this text and ends the process with status 101.
struct FatalError {
    std::string message;
};

}  // namespace verdict
