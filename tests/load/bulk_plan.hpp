#pragma once

// The bulk-output suite: how much each test prints, shared by the suite and
// the checker that holds the runner to its memory bound.

#include <cstddef>
#include <string>

namespace bulk {

inline constexpr std::size_t default_tests = 256;
inline constexpr std::size_t line_bytes = 64;
inline constexpr std::size_t lines_per_test = (std::size_t{1} << 20) / line_bytes;
inline constexpr std::size_t bytes_per_test = line_bytes * lines_per_test;

// A line of 64 bytes: ASCII with a quote, a two-byte character and an
// ill-formed byte, so every format has something to escape or replace.
inline std::string line() {
    std::string text = "bulk output \"quoted\" caf\xC3\xA9 bad:\xFF <?x ]]> ";
    text.resize(line_bytes - 1, '.');
    text += '\n';
    return text;
}

inline std::string name_of(std::size_t index) {
    std::string digits = std::to_string(index);
    digits.insert(0, 4 - std::min<std::size_t>(4, digits.size()), '0');
    return "bulk_" + digits;
}

}  // namespace bulk
