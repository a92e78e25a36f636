/*
 * Checks the labels of a table's rows and words each problem as an error line. One pass judges
 * every label alone, a second finds valid labels that several rows share, and both append to the
 * same string. The registry adds a table's rows only when that string is empty, so one bad label
 * keeps the whole table out.
 */
#include "registry/tables.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "registry/order.hpp"
#include "verdict/debug.hpp"

namespace verdict {
namespace {

constexpr bool label_char(char c) {
    // Plain comparisons do not depend on the locale, and the bytes of a non-ASCII UTF-8 character
    // fall outside every range.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool valid_label(std::string_view label) {
    // all_of holds for an empty range, so emptiness needs its own test.
    return !label.empty() && std::ranges::all_of(label, label_char);
}

std::string row_number(std::size_t index) {
    return std::to_string(index + 1);
}

// The problems of each label on its own, in row order.
void check_each_label(std::string& out, const std::string& prefix, std::span<const TableRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view label = rows[i].label;
        if (label.empty()) {
            out += prefix + "row " + row_number(i) + " has an empty label\n";
        } else if (!valid_label(label)) {
            out += prefix + "row " + row_number(i) + "'s label ";
            write_quoted(out, label);
            out += " is not ASCII letters, digits and `_`\n";
        }
    }
}

// Labels that more than one row uses, in the order of their first row.
void check_shared_labels(std::string& out, const std::string& prefix,
                         std::span<const TableRow> rows) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Labels already reported on their own stay out: two empty ones give two lines, not a
        // third about sharing.
        if (valid_label(rows[i].label)) order.push_back(i);
    }
    // Stable: rows of one label stay in row order.
    std::ranges::stable_sort(order, {},
                             [&](std::size_t i) { return std::string_view(rows[i].label); });
    std::vector<std::vector<std::size_t>> shared;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first + 1;
        while (end < order.size() && rows[order[end]].label == rows[order[first]].label) ++end;
        if (end - first > 1) {
            const auto group = std::span(order).subspan(first, end - first);
            shared.emplace_back(group.begin(), group.end());
        }
        first = end;
    }
    // Back from label order to row order. Labels b, a, b, a sort to the indexes 1, 3, 0, 2, which
    // gives the groups {1, 3} and {0, 2}; this puts {0, 2} first, told as rows 1 and 3.
    std::ranges::sort(shared, {}, [](const auto& group) { return group.front(); });
    for (const auto& group : shared) {
        std::vector<std::string> numbers;
        for (std::size_t i : group) numbers.push_back(row_number(i));
        out += prefix + "rows " + listed(numbers) + " share the label `";
        out += rows[group.front()].label;
        out += "`\n";
    }
}

}  // namespace

std::string table_label_problems(const TestDescriptor& table, std::span<const TableRow> rows) {
    const std::string prefix =
        "error: the table `" + std::string(table.name) + "` " + position_of_name(table) + ": ";
    std::string out;
    check_each_label(out, prefix, rows);
    check_shared_labels(out, prefix, rows);
    return out;
}

}  // namespace verdict
