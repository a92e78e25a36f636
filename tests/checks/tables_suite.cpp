// Table-driven tests read by the checks' end-to-end tests: a test per row,
// named TABLE::LABEL. A comment "@name" marks the line of a check they name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/test.hpp"

namespace {

// Words of a text, as runs of characters other than spaces.
std::size_t words_in(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        if (c != ' ' && !in_word) ++words;
        in_word = c != ' ';
    }
    return words;
}

struct Words {
    std::string_view label;
    std::string_view text;
    std::size_t words;
};

constexpr Words word_rows[] = {
    {"one", "parcel", 1},
    {"spaced", "  express   parcel ", 2},
    {"miscounted", "a b c", 2},
};

struct Count {
    std::string label;
    std::string text;
    int parcels;
};

const std::vector<Count> counts = {{"one", "1", 1}, {"twelve", "12", 12}, {"none", "", 0}};

int parse_count(const std::string& text) {
    return text.empty() ? 0 : std::stoi(text);
}

}  // namespace

VERDICT_TABLE(word_count, word_rows) {
    VERDICT_CHECK_EQ(words_in(row.text), row.words);  // @words
}

VERDICT_TABLE(parcel_count, counts) {
    VERDICT_CHECK_EQ(parse_count(row.text), row.parcels);
}

VERDICT_TABLE(carrier_lookup, counts, verdict::ignore("needs the carrier's sandbox")) {
    VERDICT_FAIL("no sandbox here");
}

VERDICT_TEST(word_count_of_nothing) {
    VERDICT_CHECK_EQ(words_in(""), std::size_t{0});
}
