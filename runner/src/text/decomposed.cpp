/*
 * Builds the message text for failed comparisons, ULP distance checks, values with no printed form
 * and throw checks. Operands and expressions arrive already turned into text, and the functions
 * join them into one string. The throw check also decides whether there is a failure at all.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "verdict/compare.hpp"
#include "verdict/decompose.hpp"
#include "verdict/throws.hpp"

namespace verdict {

std::string decomposed_failure(std::string_view condition, std::string_view left,
                               std::string_view right) {
    std::string text(condition);
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

std::string ulps_failure(std::string_view left, std::string_view right, std::string_view distance,
                         std::uint64_t ulps) {
    std::string text = "assertion `left == right within " + std::to_string(ulps) +
                       (ulps == 1 ? " ULP" : " ULPs") + "` failed\n    left: ";
    text += left;
    text += "\n   right: ";
    text += right;
    text += "\ndistance: ";
    text += distance;
    // The unit is chosen by comparing text: "1" gives `1 ULP`, "0" gives `0 ULPs`, and `not a
    // number` stays bare.
    if (distance != "not a number") text += distance == "1" ? " ULP" : " ULPs";
    return text;
}

namespace detail {

std::string unprintable_text(std::string_view type) {
    std::string text = "<no printed form: ";
    text += type;
    text += '>';
    return text;
}

std::optional<std::string> throws_any_failure(std::string_view expression, bool throw_expected,
                                              const std::optional<std::string>& thrown) {
    // Past this line the two differ, so when no throw was expected `thrown` holds a value and can
    // be dereferenced.
    if (thrown.has_value() == throw_expected) return std::nullopt;
    std::string text = "expected `";
    text += expression;
    if (throw_expected) return text + "` to throw, but it threw nothing";
    return text + "` to throw nothing, but it threw " + *thrown;
}

}  // namespace detail

}  // namespace verdict
