/*
 * Writes durations and doubles as plain decimal text at the end of a string. Seconds are first
 * printed in their shortest form, then any exponent is worked into the digits by moving the
 * decimal point.
 */
#include "text/numbers.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace verdict {
namespace {

// Rewrites the shortest form ("1.5e-07", "1e+21", "123.25") without its
// exponent, keeping its digits.
void append_without_exponent(std::string& out, std::string_view shortest) {
    const std::size_t e = shortest.find('e');
    if (e == std::string_view::npos) {
        out += shortest;
        return;
    }
    std::string_view mantissa = shortest.substr(0, e);
    if (mantissa.starts_with('-')) {
        out += '-';
        mantissa.remove_prefix(1);
    }
    int exponent = 0;
    const std::string_view exponent_text = shortest.substr(e + 1);
    const char* first = exponent_text.data();
    // `from_chars` accepts a minus sign but not a plus.
    if (*first == '+') ++first;
    std::from_chars(first, exponent_text.data() + exponent_text.size(), exponent);

    std::string digits;
    const std::size_t point = mantissa.find('.');
    digits.append(mantissa.substr(0, point));
    if (point != std::string_view::npos) digits.append(mantissa.substr(point + 1));
    // Position of the decimal point within `digits` once the exponent applies.
    const long long integer_digits =
        static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point) +
        exponent;
    // The point lies before all the digits: "1.5e-07" has digits "15" and 1 - 7 = -6, so six zeros
    // follow "0." and give 0.00000015.
    if (integer_digits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-integer_digits), '0');
        out += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
        // "1e+21" has one digit and 22 integer places, so 21 zeros are added.
        out += digits;
        out.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    } else {
        // The point falls inside the digits: "1.25e+01" splits "125" after two digits into 12.5.
        const auto split = static_cast<std::size_t>(integer_digits);
        out.append(digits, 0, split);
        out += '.';
        out.append(digits, split);
    }
}

}  // namespace

void append_seconds(std::string& out, std::chrono::nanoseconds duration) {
    constexpr std::int64_t nanos_per_second = 1'000'000'000;
    const std::int64_t count = duration.count();
    // Whole seconds and the remainder each fit a double exactly, while a large nanosecond count
    // converted at once could already be rounded.
    const double seconds = static_cast<double>(count / nanos_per_second) +
                           static_cast<double>(count % nanos_per_second) / 1e9;
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds);
    append_without_exponent(out, std::string_view(buffer.data(), result.ptr));
}

void append_fixed(std::string& out, double value, int decimals) {
    // Room for the largest finite double's 309 integer digits, sign and point.
    const std::size_t start = out.size();
    const std::size_t room = 330 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
    out.resize(start + room);
    char* first = out.data() + start;
    const auto result = std::to_chars(first, first + room, value, std::chars_format::fixed,
                                      decimals < 0 ? 0 : decimals);
    // Cuts the string back to what was written; `out` has not been resized since `first` was
    // taken, so the pointers still belong together.
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

}  // namespace verdict
