#pragma once

#include <cstdint>
#include <string>

namespace verdict {

// The first failure of a test: its whole text and where it was found.
struct FailurePoint {
    std::string text;
    std::string file;
    std::uint32_t line = 0;
};

}  // namespace verdict
