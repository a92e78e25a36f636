// Tables fed by a function, by values and by a product of values; rows
// named from free text; a table with a fixture; one row list, two tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/generators.hpp"
#include "verdict/test.hpp"

namespace {

struct Wrap {
    std::string description;  // free text: names the row's test by verdict::test_label
    std::string text;
    std::size_t width;
    std::size_t lines;
};

std::size_t lines_at(const std::string& text, std::size_t width) {
    return text.empty() ? 0 : (text.size() + width - 1) / width;
}

// A function returning a range: the table keeps what it returns.
std::vector<Wrap> wraps() {
    return {{"fits on one line", "parcel", 10, 1}, {"breaks at width 3", "parcels", 3, 3}};
}

struct Label {
    std::size_t width = 3;
};

}  // namespace

// wrapping::fits_on_one_line and wrapping::breaks_at_width_3
VERDICT_TABLE(wrapping, wraps()) {
    VERDICT_CHECK_EQ(lines_at(row.text, row.width), row.lines);
}

// The same rows feed a second table, this one with a fixture.
VERDICT_FIXTURE_TABLE(wrapping_on_labels, Label, wraps()) {
    VERDICT_CHECK_LE(lines_at(row.text, width), row.text.size());
}

// Rows that are values, named by their printed form: weights::1, weights::10
VERDICT_TABLE(weights, verdict::values(1, 10)) {
    VERDICT_CHECK_GT(row, 0);
}

// Every combination: padded::false_1, padded::false_10, padded::true_1, ...
VERDICT_TABLE(padded, verdict::product(verdict::bools(), verdict::values(1, 10))) {
    const auto& [pad, count] = row;
    const std::string text = std::to_string(count) + (pad ? " " : "");
    VERDICT_CHECK_GE(text.size(), std::size_t{1});
}

// Rows defined after their table, declared before it with their size.
namespace {
struct Depot {
    std::string_view label;
    int doors;
};
extern const Depot depots[2];
}  // namespace

VERDICT_TABLE(depot_doors, depots) {
    VERDICT_CHECK_GT(row.doors, 0);
}

namespace {
const Depot depots[2] = {{"north", 4}, {"south", 2}};
}  // namespace
