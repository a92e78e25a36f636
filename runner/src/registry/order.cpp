/*
 * Sorts tests into a fixed order and words the messages about names used more than once. The
 * search for duplicates looks only at neighbours, so it needs the list as sort_by_name leaves it.
 * The helpers for positions and lists also serve the messages about table labels.
 */
#include "registry/order.hpp"

#include <algorithm>
#include <tuple>

namespace verdict {
namespace {

auto order_key(const TestDescriptor& test) {
    // Tuples compare from left to right, so the position counts only between tests of one name.
    return std::tuple(test.name, test.source_path, test.start_line, test.start_col);
}

}  // namespace

std::string position_of_name(const TestDescriptor& test) {
    return "at " + std::string(test.source_path) + ':' + std::to_string(test.start_line) + ':' +
           std::to_string(test.start_col);
}

std::string listed(std::span<const std::string> items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With three items, i = 1 adds a comma and i = 2, the last, adds " and ".
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

void sort_by_name(std::vector<TestDescriptor>& tests) {
    // string_view compares bytes as unsigned char, as the order of names requires.
    std::ranges::sort(tests, [](const TestDescriptor& a, const TestDescriptor& b) {
        return order_key(a) < order_key(b);
    });
}

std::string duplicate_names_message(std::span<const TestDescriptor> sorted) {
    std::string message;
    for (std::size_t first = 0; first < sorted.size();) {
        // [first, end) is one run of equal names: for a, a, b the runs are [0, 2) and [2, 3).
        std::size_t end = first + 1;
        while (end < sorted.size() && sorted[end].name == sorted[first].name) ++end;
        const std::size_t count = end - first;
        if (count > 1) {
            message += "error: the test name `";
            message += sorted[first].name;
            message += count == 2 ? "` is used twice: "
                                  : "` is used " + std::to_string(count) + " times: ";
            std::vector<std::string> positions;
            for (std::size_t i = first; i < end; ++i)
                positions.push_back(position_of_name(sorted[i]));
            message += listed(positions);
            message += '\n';
        }
        first = end;
    }
    return message;
}

}  // namespace verdict
