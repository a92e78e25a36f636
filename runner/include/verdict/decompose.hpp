#pragma once

// VERDICT_CHECK(a == b) without a message: the condition is taken apart into
// its two sides, so that a failure shows both values under the condition's
// text. `Decomposer{} <=> a OP b` binds as `(Decomposer{} <=> a) OP b` for
// the comparison operators, since `<=>` binds looser than arithmetic and
// shifts and tighter than `<` and `==` (and, unlike `<=`, draws no warning
// about parentheses); `&&`, `||` and `?:` see an explicit conversion to bool
// and keep their short circuit; anything else is checked as a plain truth.

#include <string>
#include <string_view>

#include "verdict/check.hpp"
#include "verdict/debug.hpp"

namespace verdict {

// The relations of the relational checks and of decomposed conditions.
enum class Relation { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

[[nodiscard]] constexpr std::string_view symbol(Relation relation) {
    constexpr std::string_view symbols[] = {"==", "!=", "<", "<=", ">", ">="};
    return symbols[static_cast<int>(relation)];
}

// The failure text of a decomposed condition: its text, then both sides.
[[nodiscard]] std::string decomposed_failure(std::string_view condition, std::string_view left,
                                             std::string_view right);

namespace detail {

// What stands for a value of `type` that has no printed form.
[[nodiscard]] std::string unprintable_text(std::string_view type);

// Integers compare by value whatever their types, as the equality checks do.
template <Relation relation, class A, class B>
[[nodiscard]] constexpr bool holds(const A& a, const B& b) {
    if constexpr (relation == Relation::Equal) {
        return equal(a, b);
    } else if constexpr (relation == Relation::NotEqual) {
        return !equal(a, b);
    } else if constexpr (StandardInteger<A> && StandardInteger<B>) {
        if constexpr (relation == Relation::Less) return std::cmp_less(a, b);
        if constexpr (relation == Relation::LessEqual) return std::cmp_less_equal(a, b);
        if constexpr (relation == Relation::Greater) return std::cmp_greater(a, b);
        if constexpr (relation == Relation::GreaterEqual) return std::cmp_greater_equal(a, b);
    } else {
        if constexpr (relation == Relation::Less) return a < b;
        if constexpr (relation == Relation::LessEqual) return a <= b;
        if constexpr (relation == Relation::Greater) return a > b;
        if constexpr (relation == Relation::GreaterEqual) return a >= b;
    }
}

// The printed form of a side of a decomposed condition; a type without one
// shows its name, so that `it == end` on iterators still checks.
template <class T>
[[nodiscard]] std::string side_text(const T& value) {
    if constexpr (Debuggable<T>) {
        return debug_string(value);
    } else {
        return unprintable_text(type_name<T>());
    }
}

// A condition whose two sides are known.
template <class A, class B>
struct Comparison {
    bool result;
    const A& left;
    const B& right;

    explicit operator bool() const { return result; }
};

// The left side of a condition, before its operator is known.
template <class A>
struct Operand {
    const A& value;

    explicit operator bool() const { return static_cast<bool>(value); }

    template <Relation relation, class B>
    [[nodiscard]] Comparison<A, B> compare(const B& right) const {
        return {holds<relation>(value, right), value, right};
    }
    template <class B>
    Comparison<A, B> operator==(const B& right) const {
        return compare<Relation::Equal>(right);
    }
    template <class B>
    Comparison<A, B> operator!=(const B& right) const {
        return compare<Relation::NotEqual>(right);
    }
    template <class B>
    Comparison<A, B> operator<(const B& right) const {
        return compare<Relation::Less>(right);
    }
    template <class B>
    Comparison<A, B> operator<=(const B& right) const {
        return compare<Relation::LessEqual>(right);
    }
    template <class B>
    Comparison<A, B> operator>(const B& right) const {
        return compare<Relation::Greater>(right);
    }
    template <class B>
    Comparison<A, B> operator>=(const B& right) const {
        return compare<Relation::GreaterEqual>(right);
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

template <Then then, class A, class B>
[[gnu::cold, gnu::noinline]] void fail_decomposed(std::string_view condition, const A& left,
                                                  const B& right, SourcePosition where) {
    failed<then>(decomposed_failure(condition, side_text(left), side_text(right)), where);
}

}  // namespace detail

// A condition without a message: `condition` is the text "assertion failed: ..."
template <Then then = Then::Stop, class A, class B>
void check_that(SourcePosition where, const detail::Comparison<A, B>& comparison,
                std::string_view condition) {
    if (!comparison.result)
        detail::fail_decomposed<then>(condition, comparison.left, comparison.right, where);
}

template <Then then = Then::Stop, class A>
void check_that(SourcePosition where, const detail::Operand<A>& operand,
                std::string_view condition) {
    if (!static_cast<bool>(operand.value)) detail::failed<then>(std::string(condition), where);
}

template <Then then = Then::Stop, class T>
void check_that(SourcePosition where, const T& value, std::string_view condition) {
    if (!static_cast<bool>(value)) detail::failed<then>(std::string(condition), where);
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
