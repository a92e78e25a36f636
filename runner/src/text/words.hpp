#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small pieces of English text shared by the help, the reports and the
// formats.
namespace verdict {

// White space as isspace() sees it in the C locale.
[[nodiscard]] constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `text` without white space at either end.
[[nodiscard]] constexpr std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The count and the noun, plural unless the count is one: "1 test", "0 tests".
[[nodiscard]] inline std::string counted(std::size_t count, std::string_view noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1) text += 's';
    return text;
}

}  // namespace verdict
