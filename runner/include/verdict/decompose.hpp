#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// VERDICT_CHECK(a == b) without a message: the condition is taken apart into
// its two sides, so that a failure shows both values under the condition's
// text. `Decomposer{} <=> a OP b` binds as `(Decomposer{} <=> a) OP b` for
// the comparison operators, since `<=>` binds looser than arithmetic and
// shifts and tighter than `<` and `==` (and, unlike `<=`, draws no warning
// about parentheses); `&&`, `||` and `?:` see an explicit conversion to bool
// and keep their short circuit; anything else is checked as a plain truth.

#include <optional>
#include <string_view>

#include "verdict/check.hpp"
#include "verdict/debug.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

namespace detail {

// A condition that went the wrong way: a comparison with its two sides, or
// a plain truth. Without a message, or for an adopter's program, the text
// names the condition.
[[gnu::cold]] void fail_condition(Then then, SourcePosition where, Texts texts, bool expected,
                                  Shown left, Shown right,
                                  const std::optional<std::string_view>& message);
[[gnu::cold]] void fail_truth(Then then, SourcePosition where, Texts texts, bool expected,
                              const std::optional<std::string_view>& message);

// A condition whose two sides and relation are known, not yet evaluated:
// the check evaluates it out of line.
template <Relation relation, class A, class B>
struct Comparison {
    const A& left;
    const B& right;

    explicit operator bool() const { return holds<relation>(left, right); }
};

// The left side of a condition, before its operator is known.
template <class A>
struct Operand {
    const A& value;

    explicit operator bool() const { return static_cast<bool>(value); }

    template <class B>
    Comparison<Relation::Equal, A, B> operator==(const B& right) const {
        return {value, right};
    }
    template <class B>
    Comparison<Relation::NotEqual, A, B> operator!=(const B& right) const {
        return {value, right};
    }
    template <class B>
    Comparison<Relation::Less, A, B> operator<(const B& right) const {
        return {value, right};
    }
    template <class B>
    Comparison<Relation::LessEqual, A, B> operator<=(const B& right) const {
        return {value, right};
    }
    template <class B>
    Comparison<Relation::Greater, A, B> operator>(const B& right) const {
        return {value, right};
    }
    template <class B>
    Comparison<Relation::GreaterEqual, A, B> operator>=(const B& right) const {
        return {value, right};
    }
    // Bitwise operators bind looser than `<=`: `a & b` is checked as its value.
    template <class B>
    auto operator&(const B& right) const {
        return value & right;
    }
    template <class B>
    auto operator|(const B& right) const {
        return value | right;
    }
    template <class B>
    auto operator^(const B& right) const {
        return value ^ right;
    }
};

struct Decomposer {
    template <class A>
    friend Operand<A> operator<=>(Decomposer, const A& value) {
        return {value};
    }
};

}  // namespace detail

// A condition: `texts` holds its source text, and the message's after a
// comma when one follows. `expected` is false for the FALSE forms. Out of
// line, one function for each relation and pair of types, as the comparing
// checks are.
template <Then then, bool expected, Relation relation, class A, class B>
[[gnu::noinline]] void check_that(SourcePosition where, detail::Texts texts,
                                  detail::Comparison<relation, A, B> comparison) {
    if (detail::holds<relation>(comparison.left, comparison.right) != expected)
        detail::fail_condition(then, where, texts, expected, detail::side(comparison.left),
                               detail::side(comparison.right), std::nullopt);
}

template <Then then, bool expected, Relation relation, class A, class B>
[[gnu::noinline]] void check_that(SourcePosition where, detail::Texts texts,
                                  detail::Comparison<relation, A, B> comparison,
                                  std::string_view message) {
    if (detail::holds<relation>(comparison.left, comparison.right) != expected)
        detail::fail_condition(then, where, texts, expected, detail::side(comparison.left),
                               detail::side(comparison.right), message);
}

template <Then then, bool expected, class A>
void check_that(SourcePosition where, detail::Texts texts, const detail::Operand<A>& operand) {
    if (static_cast<bool>(operand.value) != expected)
        detail::fail_truth(then, where, texts, expected, std::nullopt);
}

template <Then then, bool expected, class A>
void check_that(SourcePosition where, detail::Texts texts, const detail::Operand<A>& operand,
                std::string_view message) {
    if (static_cast<bool>(operand.value) != expected)
        detail::fail_truth(then, where, texts, expected, message);
}

template <Then then, bool expected, class T>
void check_that(SourcePosition where, detail::Texts texts, const T& value) {
    if (static_cast<bool>(value) != expected)
        detail::fail_truth(then, where, texts, expected, std::nullopt);
}

template <Then then, bool expected, class T>
void check_that(SourcePosition where, detail::Texts texts, const T& value,
                std::string_view message) {
    if (static_cast<bool>(value) != expected)
        detail::fail_truth(then, where, texts, expected, message);
}

namespace detail {

template <Then then, bool expected>
struct TruthCheck {
    template <class... Arguments>
    static void run(SourcePosition where, Texts texts, const Arguments&... arguments) {
        check_that<then, expected>(where, texts, arguments...);
    }
};

}  // namespace detail

}  // namespace verdict

// The condition is taken apart whether or not a message follows it; the
// arguments stay together, so a comma inside braces reaches the compiler as
// written.
#define VERDICT_DETAIL_DECOMPOSED(...)                            \
    "(" #__VA_ARGS__ ")")(::verdict::detail::Texts{#__VA_ARGS__}, \
                          ::verdict::detail::Decomposer{} <=> __VA_ARGS__)
#define VERDICT_DETAIL_CONDITION(macro_text, then, expected)                        \
    VERDICT_DETAIL_ENTER(macro_text, ::verdict::detail::TruthCheck<then, expected>) \
    VERDICT_DETAIL_DECOMPOSED

#endif  // VERDICT_CXX20
