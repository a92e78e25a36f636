#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace verdict {

// The digit for the low four bits of `value` in base 16, which is also its
// digit in any smaller base when `value` is below the base.
[[nodiscard]] constexpr char hex_digit(unsigned value, bool upper_case = false) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    return (upper_case ? upper : lower)[value & 0xFu];
}

// Appends the duration in seconds, in the shortest decimal form that reads
// back to the same double, never with an exponent and without a decimal
// point when whole: "0", "0.0123", "1.5", "3".
void append_seconds(std::string& out, std::chrono::nanoseconds duration);

// Appends `value` with exactly `decimals` decimals, rounded as printf's "%.*f".
void append_fixed(std::string& out, double value, int decimals);

}  // namespace verdict
