/*
 * Builds the messages for failed assertions from operands already turned into text. The first two
 * functions assume that the check has failed, whereas throws_failure also makes the final decision
 * and returns nullopt when the check holds.
 */
#include <optional>
#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict {

// The labels are padded to equal width, so the two values start in the same column and differences
// stand out.
std::string comparison_failure(std::string_view op, std::string_view left, std::string_view right,
                               std::optional<std::string_view> message) {
    std::string text = "assertion `left ";
    text += op;
    text += " right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

// Padding here follows "difference", the longest label, at ten characters.
std::string near_failure(std::string_view left, std::string_view right, std::string_view difference,
                         std::string_view tolerance) {
    std::string text = "assertion `|left - right| <= tolerance` failed\n      left: ";
    text += left;
    text += "\n     right: ";
    text += right;
    text += "\ndifference: ";
    text += difference;
    text += "\n tolerance: ";
    text += tolerance;
    return text;
}

namespace detail {

// The switch returns early for a missing or different exception.
std::optional<std::string> throws_failure(std::string_view expression, std::string_view type,
                                          const Thrown& thrown,
                                          std::optional<std::string_view> what) {
    std::string text = "expected `";
    text += expression;
    text += "` to throw `";
    text += type;
    text += '`';
    switch (thrown.kind) {
        case Thrown::Kind::Nothing:
            return text + ", but it threw nothing";
        case Thrown::Kind::Other:
            return text + ", but it threw `" + thrown.text + '`';
        case Thrown::Kind::Expected:
            break;
    }
    // With no `what` given, the expected type alone is enough; otherwise the texts must match
    // exactly, not just in part.
    if (!what || thrown.text == *what) return std::nullopt;
    text += " with what() ";
    write_quoted(text, *what);
    text += ", but its what() is ";
    write_quoted(text, thrown.text);
    return text;
}

}  // namespace detail

}  // namespace verdict
