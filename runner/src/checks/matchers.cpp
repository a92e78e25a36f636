/*
 * Tests a text against a matcher and words the failure when it does not match. text_matches gives
 * only a yes or no; fail_match builds the message and passes it to fail_with. A regular expression
 * that does not compile counts as no match, and fail_match compiles it again to show the error.
 */
#include "verdict/matchers.hpp"

#include <regex>

#include "checks/failure_texts.hpp"
#include "checks/operands.hpp"

namespace verdict::detail {
namespace {

// The compiled expression, or what was wrong with it.
struct Compiled {
    std::optional<std::regex> expression;
    // Meaningful only while `expression` is empty.
    std::string error;
};

Compiled compile(const std::string& pattern) {
    try {
        return {std::regex(pattern, std::regex::ECMAScript), {}};
    } catch (const std::regex_error& error) {
        return {std::nullopt, error.what()};
    }
}

}  // namespace

bool text_matches(std::string_view text, const TextMatcher& matcher) {
    switch (matcher.kind) {
        case TextMatcher::Kind::Contains:
            return text.find(matcher.pattern) != std::string_view::npos;
        case TextMatcher::Kind::StartsWith:
            return text.starts_with(matcher.pattern);
        case TextMatcher::Kind::EndsWith:
            return text.ends_with(matcher.pattern);
        case TextMatcher::Kind::Matches:
            break;
    }
    const Compiled compiled = compile(matcher.pattern);
    // regex_match needs the whole text to match: `b+` matches `bb` but not `abb`.
    return compiled.expression && std::regex_match(text.begin(), text.end(), *compiled.expression);
}

void fail_match(Then then, SourcePosition where, Texts texts, std::string_view text,
                const TextMatcher& matcher) {
    std::string_view subject = "the text";
    // The two pieces are the text and what it is matched against; the first names the subject.
    const auto operands =
        texts.arguments != nullptr ? split_operands(texts.arguments, 2) : std::nullopt;
    if (operands) subject = (*operands)[0];
    std::optional<std::string> invalid;
    if (matcher.kind == TextMatcher::Kind::Matches) {
        if (Compiled compiled = compile(matcher.pattern); !compiled.expression)
            invalid = std::move(compiled.error);
    }
    fail_with(then, where, match_failure(subject, matcher, text, invalid));
}

}  // namespace verdict::detail
