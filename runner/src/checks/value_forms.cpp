/*
 * Appends the printed form of numbers, pointers and streamable values to a string the caller owns.
 * Numbers and addresses go through std::to_chars into a stack buffer, which depends on no locale
 * and adds no terminating null, so the end pointer marks the length.
 */
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "verdict/debug.hpp"

namespace verdict {
namespace {

template <class F>
void append_floating(std::string& out, F value) {
    // to_chars picks the shorter of plain and exponent notation, so 64 characters hold a long
    // double too.
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    // 3.0 arrives as "3" and leaves as "3.0"; 2.5 has its point already and stays as it is.
    out += text;
    // "1" would read as an integer; "inf", "nan" and "1e+20" are plain already.
    if (text.find_first_not_of("-0123456789") == std::string_view::npos) out += ".0";
}

}  // namespace

// Stays a float throughout: 0.1f gives "0.1", where widening to double first would give
// "0.10000000149011612".
void write_floating(std::string& out, float value) {
    append_floating(out, value);
}

void write_floating(std::string& out, double value) {
    append_floating(out, value);
}

void write_floating(std::string& out, long double value) {
    append_floating(out, value);
}

void write_pointer(std::string& out, const void* pointer) {
    if (pointer == nullptr) {
        out += "nullptr";
        return;
    }
    // Two hex digits for each byte hold the largest address.
    char digits[2 * sizeof(std::uintptr_t)];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits,
                                         reinterpret_cast<std::uintptr_t>(pointer), 16);
    out += "0x";
    out.append(digits, end);
}

void write_integer(std::string& out, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

void write_integer(std::string& out, unsigned long long value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

void write_streamed(std::string& out, void (*put)(std::ostream&, const void*), const void* value) {
    // A fresh stream for each value, so no formatting flags carry over from the last one.
    std::ostringstream stream;
    put(stream, value);
    out += std::move(stream).str();
}

namespace detail {

void write_unprintable(std::string& out, std::string_view type) {
    out += "<no printed form: ";
    out += type;
    out += '>';
}

}  // namespace detail

}  // namespace verdict
