/*
 * Builds the text of a failed check and hands it to fail_with, which records it and then ends the
 * test or returns, as `then` says. Values arrive as Shown, a value with the function that prints
 * it, and text_of turns them into strings. The wording follows failure_texts(): under
 * FailureTexts::Adopter a comparison names its operands by their source text when that can be
 * split, and a truth check puts its message after the condition instead of showing the message
 * alone.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checks/failure_texts.hpp"
#include "checks/operands.hpp"
#include "failure/text_profile.hpp"
#include "verdict/check.hpp"
#include "verdict/compare.hpp"
#include "verdict/decompose.hpp"

namespace verdict::detail {
namespace {

std::string text_of(Shown value) {
    std::string text;
    value.print(text, value.value);
    return text;
}

bool adopter() {
    return failure_texts() == FailureTexts::Adopter;
}

// A truth check's text. A fixed program's message is the whole text.
std::string condition_text_of(Texts texts, bool expected,
                              const std::optional<std::string_view>& message,
                              std::optional<Sides> sides) {
    if (message && !adopter()) return std::string(*message);
    // A null source text counts as empty, since a string_view must not be built from a null
    // pointer.
    const std::string_view arguments = texts.arguments != nullptr ? texts.arguments : "";
    return condition_failure(condition_text(arguments, message.has_value()), expected, message,
                             sides);
}

}  // namespace

void fail_comparison(Then then, SourcePosition where, Relation relation, Shown left, Shown right,
                     const std::optional<std::string_view>& message, Texts texts) {
    if (adopter() && texts.arguments != nullptr) {
        // A message is itself one of the macro's arguments, so `a, b, "m"` must give three pieces.
        // Any other count falls through to the text that says `left` and `right`.
        if (const auto operands = split_operands(texts.arguments, message ? 3 : 2)) {
            return fail_with(
                then, where,
                named_comparison_failure(symbol(relation), (*operands)[0], (*operands)[1],
                                         text_of(left), text_of(right), message));
        }
    }
    fail_with(then, where,
              comparison_failure(symbol(relation), text_of(left), text_of(right), message));
}

void fail_near(Then then, SourcePosition where, Shown left, Shown right, Shown difference,
               Shown tolerance) {
    fail_with(then, where,
              near_failure(text_of(left), text_of(right), text_of(difference), text_of(tolerance)));
}

void fail_condition(Then then, SourcePosition where, Texts texts, bool expected, Shown left,
                    Shown right, const std::optional<std::string_view>& message) {
    // Sides holds only views, so both printed texts need names that outlive the fail_with call.
    const std::string left_text = text_of(left);
    const std::string right_text = text_of(right);
    fail_with(then, where,
              condition_text_of(texts, expected, message, Sides{left_text, right_text}));
}

void fail_truth(Then then, SourcePosition where, Texts texts, bool expected,
                const std::optional<std::string_view>& message) {
    fail_with(then, where, condition_text_of(texts, expected, message, std::nullopt));
}

void fail_ulps(Then then, SourcePosition where, Shown left, Shown right,
               const std::optional<std::uint64_t>& distance, std::uint64_t ulps) {
    // ulps_failure compares against this exact wording to leave out the unit.
    const std::string apart = distance ? debug_string(*distance) : "not a number";
    fail_with(then, where, ulps_failure(text_of(left), text_of(right), apart, ulps));
}

}  // namespace verdict::detail
