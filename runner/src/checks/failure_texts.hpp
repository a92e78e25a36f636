#pragma once

// The failure texts of the checks, from the printed forms of their values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "verdict/check.hpp"
#include "verdict/matchers.hpp"

namespace verdict {

[[nodiscard]] constexpr std::string_view symbol(Relation relation) {
    constexpr std::string_view symbols[] = {"==", "!=", "<", "<=", ">", ">="};
    return symbols[static_cast<int>(relation)];
}

// A failed comparison: `op` is the relation's symbol, "==" for example.
[[nodiscard]] std::string comparison_failure(std::string_view op, std::string_view left,
                                             std::string_view right,
                                             std::optional<std::string_view> message);

// The same with the operands' source texts in place of `left` and `right`.
[[nodiscard]] std::string named_comparison_failure(std::string_view op, std::string_view left_text,
                                                   std::string_view right_text,
                                                   std::string_view left, std::string_view right,
                                                   std::optional<std::string_view> message);

// A condition that went the wrong way (`expected` false for the FALSE forms):
// "assertion failed: " and its text, the message after it, and both sides
// of a comparison when given.
struct Sides {
    std::string_view left;
    std::string_view right;
};
[[nodiscard]] std::string condition_failure(std::string_view condition, bool expected,
                                            std::optional<std::string_view> message,
                                            std::optional<Sides> sides);

[[nodiscard]] std::string near_failure(std::string_view left, std::string_view right,
                                       std::string_view difference, std::string_view tolerance);

// A failed ULP check; `distance` is "not a number" when a side is NaN.
[[nodiscard]] std::string ulps_failure(std::string_view left, std::string_view right,
                                       std::string_view distance, std::uint64_t ulps);

// A throws check, or nothing when it passed.
[[nodiscard]] std::optional<std::string> throws_failure(std::string_view expression,
                                                        std::string_view type,
                                                        const detail::Thrown& thrown,
                                                        std::optional<std::string_view> what);

// An exception that ended a test, for an adopter's program: its type and
// what() (when it has one), and the check whose arguments threw it, if any.
[[nodiscard]] std::string exception_failure(std::optional<std::string_view> check,
                                            std::string_view type,
                                            std::optional<std::string_view> what);

// A text that did not match: the text's source, what was looked for, the
// text; `invalid` is the error of a regular expression that did not compile.
[[nodiscard]] std::string match_failure(std::string_view subject, const TextMatcher& matcher,
                                        std::string_view text,
                                        const std::optional<std::string>& invalid);

// A check on whether `expression` throws, or nothing when it passed. `thrown`
// describes what it threw, if it did.
[[nodiscard]] std::optional<std::string> throws_any_failure(
    std::string_view expression, bool throw_expected, const std::optional<std::string>& thrown);

}  // namespace verdict
