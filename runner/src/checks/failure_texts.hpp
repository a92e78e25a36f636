#pragma once

// The failure texts of the checks, from the printed forms of their values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict {

[[nodiscard]] constexpr std::string_view symbol(Relation relation) {
    constexpr std::string_view symbols[] = {"==", "!=", "<", "<=", ">", ">="};
    return symbols[static_cast<int>(relation)];
}

// A failed comparison: `op` is the relation's symbol, "==" for example.
[[nodiscard]] std::string comparison_failure(std::string_view op, std::string_view left,
                                             std::string_view right,
                                             std::optional<std::string_view> message);

[[nodiscard]] std::string near_failure(std::string_view left, std::string_view right,
                                       std::string_view difference, std::string_view tolerance);

// A decomposed condition: its text, then both sides.
[[nodiscard]] std::string decomposed_failure(std::string_view condition, std::string_view left,
                                             std::string_view right);

// A failed ULP check; `distance` is "not a number" when a side is NaN.
[[nodiscard]] std::string ulps_failure(std::string_view left, std::string_view right,
                                       std::string_view distance, std::uint64_t ulps);

// A throws check, or nothing when it passed.
[[nodiscard]] std::optional<std::string> throws_failure(std::string_view expression,
                                                        std::string_view type,
                                                        const detail::Thrown& thrown,
                                                        std::optional<std::string_view> what);

// A check on whether `expression` throws, or nothing when it passed. `thrown`
// describes what it threw, if it did.
[[nodiscard]] std::optional<std::string> throws_any_failure(
    std::string_view expression, bool throw_expected, const std::optional<std::string>& thrown);

}  // namespace verdict
