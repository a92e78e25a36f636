#pragma once

// The operands of a check, found in the source text of its arguments.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace verdict {

// Splits `arguments` (a macro's arguments as the preprocessor wrote them)
// into `count` pieces at the commas that separate arguments: none inside
// brackets, braces, parentheses or literals. A comma inside template
// arguments (`f<a, b>(x)`) is ambiguous to the preprocessor; it is taken for
// one only when that leaves `count` pieces. Nothing when the text cannot be
// split so.
[[nodiscard]] std::optional<std::vector<std::string_view>> split_operands(
    std::string_view arguments, std::size_t count);

// The condition of a truth check: its arguments without the message, which
// follows the last separating comma when `has_message`.
[[nodiscard]] std::string_view condition_text(std::string_view arguments, bool has_message);

}  // namespace verdict
