#pragma once

#include <chrono>
#include <string>

namespace verdict {

// Appends the duration in seconds, in the shortest decimal form that reads
// back to the same double, never with an exponent and without a decimal
// point when whole: "0", "0.0123", "1.5", "3".
void append_seconds(std::string& out, std::chrono::nanoseconds duration);

// Appends `value` with exactly `decimals` decimals, rounded as printf's "%.*f".
void append_fixed(std::string& out, double value, int decimals);

}  // namespace verdict
