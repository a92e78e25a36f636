#pragma once

#include <string>

namespace verdict {

// The command line asked for the help text.
struct HelpRequested {
    std::string program_name;
};

// The command line is refused: the caller writes "error: {message}" and a
// line break to standard error and ends with status 101.
struct Rejection {
    std::string message;
};

// An environment setting holds an invalid value: the caller stops with a
// failure report from the main thread, status 101.
struct BadSetting {
    std::string message;
};

}  // namespace verdict
