// Tables of cases: each row is a test of its own, named TABLE::LABEL.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/test.hpp"

namespace {

// Columns a terminal gives a text: two for a three-byte (East Asian) character.
std::size_t width_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            columns += 1;
        } else if (byte >= 0xE0) {
            columns += 2;
        }
    }
    return columns;
}

struct Width {
    std::string_view label;  // the row's name: ASCII letters, digits and `_`
    std::string_view text;
    std::size_t columns;
};

constexpr Width widths[] = {
    {"ascii", "abc", 3},
    {"wide", "\u65e5\u672c", 4},
    {"empty", "", 0},
};

struct Carrier {
    std::string label;
    std::string code;
};

// Any range that lives as long as the program, defined before its table.
const std::vector<Carrier> carriers = {{"post", "PST"}, {"courier", "CRR"}};

}  // namespace

// The tests display_width::ascii, display_width::wide and display_width::empty.
VERDICT_TABLE(display_width, widths) {
    VERDICT_CHECK_EQ(width_of(row.text), row.columns);
}

// Attributes apply to every row.
VERDICT_TABLE(books_a_pickup, carriers, verdict::ignore("needs the carriers' sandboxes")) {
    VERDICT_CHECK_EQ(row.code.size(), std::size_t{3});
}
