/*
 * Turns free text into a label of ASCII letters, digits and underscores, with no underscore at
 * either end.
 */
#include <string>
#include <string_view>

#include "verdict/label.hpp"

namespace verdict {
namespace {

constexpr bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string test_label(std::string_view text) {
    std::string label;
    bool gap = false;
    for (const char c : text) {
        if (!name_char(c)) {
            gap = true;
            continue;
        }
        // A gap is written only once a kept character follows, so "--a, b!" gives `a_b` and "!!"
        // gives an empty label.
        if (gap && !label.empty()) label += '_';
        gap = false;
        label += c;
    }
    while (!label.empty() && label.back() == '_') label.pop_back();
    const auto first = label.find_first_not_of('_');
    return first == std::string::npos ? std::string() : label.substr(first);
}

}  // namespace verdict
