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

#include <string_view>

#include "verdict/check.hpp"
#include "verdict/debug.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

namespace detail {

[[gnu::cold]] void fail_decomposed(Then then, SourcePosition where, const char* condition,
                                   Shown left, Shown right);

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

// A condition without a message: `condition` is the text "assertion failed: ...",
// a C string since a literal passed so costs its caller nothing to compile.
// Out of line, one function for each relation and pair of types, as the
// comparing checks are.
template <Then then = Then::Stop, Relation relation, class A, class B>
[[gnu::noinline]] void check_that(SourcePosition where,
                                  detail::Comparison<relation, A, B> comparison,
                                  const char* condition) {
    if (!detail::holds<relation>(comparison.left, comparison.right))
        detail::fail_decomposed(then, where, condition, detail::side(comparison.left),
                                detail::side(comparison.right));
}

template <Then then = Then::Stop, class A>
void check_that(SourcePosition where, const detail::Operand<A>& operand,
                std::string_view condition) {
    if (!static_cast<bool>(operand.value)) detail::fail_with(then, where, condition);
}

template <Then then = Then::Stop, class T>
void check_that(SourcePosition where, const T& value, std::string_view condition) {
    if (!static_cast<bool>(value)) detail::fail_with(then, where, condition);
}

}  // namespace verdict

// The condition, decomposed when no message follows it, else as a truth.
#define VERDICT_DETAIL_SECOND(first, second, ...) second
#define VERDICT_DETAIL_CONDITION(then, condition, ...)                                           \
    VERDICT_DETAIL_SECOND(                                                                       \
        __VA_OPT__(, )::verdict::check<then>(VERDICT_HERE, static_cast<bool>(condition),         \
                                             "assertion failed: " #condition __VA_OPT__(, )      \
                                                 __VA_ARGS__),                                   \
        ::verdict::check_that<then>(VERDICT_HERE, ::verdict::detail::Decomposer{} <=> condition, \
                                    "assertion failed: " #condition), )

#endif  // VERDICT_CXX20
