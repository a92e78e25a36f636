#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Checks on texts:
//
//   VERDICT_CHECK_THAT(text, verdict::contains("part"))
//   VERDICT_CHECK_THAT(text, verdict::starts_with("head"))
//   VERDICT_CHECK_THAT(text, verdict::ends_with("tail"))
//   VERDICT_CHECK_THAT(text, verdict::matches("[0-9]+ parcels?"))  the whole text, ECMAScript
//
// and VERDICT_EXPECT_THAT, which goes on after a failure. A failure shows
// what was looked for and the text it was looked for in.

#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict {

struct TextMatcher {
    enum class Kind { Contains, StartsWith, EndsWith, Matches };
    Kind kind;
    std::string pattern;
};

[[nodiscard]] inline TextMatcher contains(std::string_view part) {
    return {TextMatcher::Kind::Contains, std::string(part)};
}
[[nodiscard]] inline TextMatcher starts_with(std::string_view head) {
    return {TextMatcher::Kind::StartsWith, std::string(head)};
}
[[nodiscard]] inline TextMatcher ends_with(std::string_view tail) {
    return {TextMatcher::Kind::EndsWith, std::string(tail)};
}
[[nodiscard]] inline TextMatcher matches(std::string_view regular_expression) {
    return {TextMatcher::Kind::Matches, std::string(regular_expression)};
}

namespace detail {

// Whether `text` matches; a regular expression that does not compile
// matches nothing, and its failure says why.
[[nodiscard]] bool text_matches(std::string_view text, const TextMatcher& matcher);
[[gnu::cold]] void fail_match(Then then, SourcePosition where, Texts texts, std::string_view text,
                              const TextMatcher& matcher);

}  // namespace detail

template <Then then = Then::Stop>
void check_text(SourcePosition where, detail::Texts texts, std::string_view text,
                const TextMatcher& matcher) {
    if (!detail::text_matches(text, matcher)) detail::fail_match(then, where, texts, text, matcher);
}

namespace detail {

template <Then then>
struct TextCheck {
    static void run(SourcePosition where, Texts texts, std::string_view text,
                    const TextMatcher& matcher) {
        check_text<then>(where, texts, text, matcher);
    }
};

}  // namespace detail

}  // namespace verdict

#define VERDICT_CHECK_THAT                                                                        \
    VERDICT_DETAIL_ENTER("VERDICT_CHECK_THAT", ::verdict::detail::TextCheck<VERDICT_DETAIL_STOP>) \
    VERDICT_DETAIL_CHECKED
#define VERDICT_EXPECT_THAT                                                   \
    VERDICT_DETAIL_ENTER("VERDICT_EXPECT_THAT",                               \
                         ::verdict::detail::TextCheck<::verdict::Then::GoOn>) \
    VERDICT_DETAIL_CHECKED

#endif  // VERDICT_CXX20
