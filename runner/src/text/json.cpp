/*
 * Appends text to a string with control bytes, quotes and backslashes replaced by JSON escapes. A
 * scan finds the next such byte, the run before it is copied in one append, and its escape
 * follows.
 */
#include "text/json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/byte_scan.hpp"
#include "text/numbers.hpp"

namespace verdict {
namespace {

// What follows the backslash for each byte: 0 for none, 'u' for \u00XX.
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c) table[c] = 'u';
    table[0x7F] = 'u';
    // The short forms overwrite the 'u' set by the loop, so they must come after it.
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// Tests eight bytes at once and must flag the same bytes as `escapes`, or the two ways of scanning
// would disagree.
constexpr auto word_needs_escape = [](std::uint64_t word) {
    using namespace byte_scan;
    return bytes_below(word, 0x20) | bytes_equal(word, '"') | bytes_equal(word, '\\') |
           bytes_equal(word, 0x7F);
};

constexpr auto byte_needs_escape = [](unsigned char byte) { return escapes[byte] != 0; };

void append_escape(std::string& out, unsigned char byte) {
    const char kind = escapes[byte];
    if (kind != 'u') {
        const char escape[] = {'\\', kind};
        out.append(escape, sizeof escape);
        return;
    }
    const char escape[] = {'\\', 'u', '0', '0', hex_digit(byte >> 4u), hex_digit(byte)};
    out.append(escape, sizeof escape);
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    std::size_t start = 0;  // first byte not yet appended
    for (;;) {
        const std::size_t pos =
            byte_scan::find_next(text, start, word_needs_escape, byte_needs_escape);
        out.append(text.substr(start, pos - start));
        if (pos == text.size()) return;
        append_escape(out, static_cast<unsigned char>(text[pos]));
        start = pos + 1;
    }
}

}  // namespace verdict
