/*
 * Assembles the wording of failure messages from pieces the callers have already printed; nothing
 * here records a failure or ends a test. The comparison and condition forms share with_sides,
 * which adds the two values under the heading. The two throws forms decide as well as describe:
 * they return nothing when the check passed. Patterns, matched texts and compared what() strings
 * go through write_quoted, so a newline in them shows as an escape.
 */
#include "checks/failure_texts.hpp"

#include <cstdint>
#include <utility>

#include "verdict/debug.hpp"

namespace verdict {
namespace {

// The two sides under a comparison's heading, aligned on their colons.
std::string with_sides(std::string text, std::string_view left, std::string_view right) {
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

}  // namespace

std::string comparison_failure(std::string_view op, std::string_view left, std::string_view right,
                               std::optional<std::string_view> message) {
    // With `==` and the message `sum`, the heading is: assertion `left == right` failed: sum.
    std::string text = "assertion `left ";
    text += op;
    text += " right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    return with_sides(std::move(text), left, right);
}

std::string named_comparison_failure(std::string_view op, std::string_view left_text,
                                     std::string_view right_text, std::string_view left,
                                     std::string_view right,
                                     std::optional<std::string_view> message) {
    // With `a + b`, `==` and `c`, the heading is: assertion `a + b == c` failed.
    std::string text = "assertion `";
    text += left_text;
    text += ' ';
    text += op;
    text += ' ';
    text += right_text;
    text += "` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    return with_sides(std::move(text), left, right);
}

std::string condition_failure(std::string_view condition, bool expected,
                              std::optional<std::string_view> message, std::optional<Sides> sides) {
    std::string text = "assertion failed: ";
    if (expected) {
        text += condition;
    } else {
        // The parentheses make the negation cover the whole condition: `a || b` becomes `!(a ||
        // b)`.
        text += "!(";
        text += condition;
        text += ')';
    }
    if (message) {
        text += ": ";
        text += *message;
    }
    if (!sides) return text;
    return with_sides(std::move(text), sides->left, sides->right);
}

std::string near_failure(std::string_view left, std::string_view right, std::string_view difference,
                         std::string_view tolerance) {
    // The labels are padded to the twelve characters of `difference: `, so the values start in one
    // column.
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

std::optional<std::string> throws_failure(std::string_view expression, std::string_view type,
                                          const detail::Thrown& thrown,
                                          std::optional<std::string_view> what) {
    using detail::Thrown;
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
    // The type matched, so only what() is left to judge, and only when one was asked for; the
    // comparison is exact.
    if (!what || thrown.text == *what) return std::nullopt;
    text += " with what() ";
    write_quoted(text, *what);
    text += ", but its what() is ";
    write_quoted(text, thrown.text);
    return text;
}

std::string ulps_failure(std::string_view left, std::string_view right, std::string_view distance,
                         std::uint64_t ulps) {
    // The unit follows the number: a limit of 1 gives `1 ULP`, a limit of 4 gives `4 ULPs`.
    std::string text = "assertion `left == right within " + std::to_string(ulps) +
                       (ulps == 1 ? " ULP" : " ULPs") + "` failed\n    left: ";
    text += left;
    text += "\n   right: ";
    text += right;
    text += "\ndistance: ";
    text += distance;
    // `distance` is text, so 1 is matched as a string. `not a number` must agree letter for letter
    // with what fail_ulps passes, or it would gain a unit.
    if (distance != "not a number") text += distance == "1" ? " ULP" : " ULPs";
    return text;
}

std::string exception_failure(std::optional<std::string_view> check, std::string_view type,
                              std::optional<std::string_view> what) {
    std::string text;
    if (check) {
        text = '`';
        text += *check;
        text += "` threw";
    } else {
        text = "the test threw";
    }
    text += " an exception of type `";
    text += type;
    text += '`';
    // An absent what() ends the text after the type, while an empty one still adds the colon.
    if (what) {
        text += ": ";
        text += *what;
    }
    return text;
}

std::string match_failure(std::string_view subject, const TextMatcher& matcher,
                          std::string_view text, const std::optional<std::string>& invalid) {
    // Indexed by the value of matcher.kind, so the order must follow the enumerators and a new
    // kind needs an entry here.
    constexpr std::string_view looked_for[] = {"to contain ", "to start with ", "to end with ",
                                               "to match the regular expression "};
    std::string out = "expected `";
    out += subject;
    out += "` ";
    out += looked_for[static_cast<int>(matcher.kind)];
    write_quoted(out, matcher.pattern);
    if (invalid) {
        out += ", but the regular expression is invalid: ";
        out += *invalid;
    }
    out += "\n  text: ";
    write_quoted(out, text);
    return out;
}

std::optional<std::string> throws_any_failure(std::string_view expression, bool throw_expected,
                                              const std::optional<std::string>& thrown) {
    // Passed when what happened equals what was expected. Past this line `thrown` is empty if a
    // throw was expected and holds a value if not, so the dereference below is valid.
    if (thrown.has_value() == throw_expected) return std::nullopt;
    std::string text = "expected `";
    text += expression;
    if (throw_expected) return text + "` to throw, but it threw nothing";
    return text + "` to throw nothing, but it threw " + *thrown;
}

}  // namespace verdict
