#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Checks for test bodies. A failed check marks its test failed and writes its
// failure report; the VERDICT_CHECK_... forms then end the test at once, the
// VERDICT_EXPECT_... forms let it go on to fail at its end. Either way the
// test's failure text is that of its first failed check.

#if !defined(__cpp_exceptions)
#error \
    "verdict: test files need C++ exceptions: a failed check ends its test by throwing, and fixtures and throw checks catch. Compile the test files without -fno-exceptions (the code under test may keep it)."
#endif

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "verdict/debug.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

namespace detail {

// What a failed check throws to end its test. It derives from nothing, so
// `catch (const std::exception&)` in the code under test lets it pass; a
// `catch (...)` that swallows it changes nothing, as the test is already
// marked failed.
struct EndTest {};

}  // namespace detail

// Marks the current test failed, writes the failure report for `message` and
// ends the test.
[[noreturn]] void fail(SourcePosition where, std::string_view message);

// The same, but the test goes on (and fails at its end).
void fail_and_go_on(SourcePosition where, std::string_view message);

// Ends the current test as ignored, with `reason`; a test already marked
// failed stays failed.
[[noreturn]] void skip(SourcePosition where, std::string_view reason);

// Whether a failed check ends the test or lets it go on.
enum class Then : bool { Stop, GoOn };

// The relations of the comparing checks and of decomposed conditions.
enum class Relation { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

namespace detail {

// The failure paths of the checks, compiled once in the library: each builds
// its failure text from the printed values and fails with `then`.
void fail_with(Then then, SourcePosition where, std::string_view message);
[[gnu::cold]] void fail_comparison(Then then, SourcePosition where, Relation relation, Shown left,
                                   Shown right, const std::optional<std::string_view>& message);
[[gnu::cold]] void fail_near(Then then, SourcePosition where, Shown left, Shown right,
                             Shown difference, Shown tolerance);

// A call of a lambda through a plain function, so that the code which
// catches what it throws is compiled once in the library.
struct Evaluation {
    void (*evaluate)(void* context);
    void* context;
};

// `function` lives to the end of the check's full expression, and so long
// is the result used.
template <class F>
[[nodiscard]] Evaluation evaluation(F&& function) {
    using Function = std::remove_reference_t<F>;
    return {[](void* context) { (*static_cast<Function*>(context))(); }, &function};
}

// How the expression of a throws check ended.
struct Thrown {
    enum class Kind { Nothing, Expected, Other };
    Kind kind = Kind::Nothing;
    // Expected: what() when the type has it; Other: the type thrown.
    std::string text;
};

// The type of the exception being handled, as the compiler spells it.
[[nodiscard]] std::string current_exception_type();

template <class E>
[[nodiscard]] Thrown thrown_as_expected(const E& error) {
    if constexpr (requires { std::string_view(error.what()); }) {
        decltype(auto) what = error.what();
        // A null what() reads as no text.
        if constexpr (std::is_convertible_v<decltype(what), const char*>) {
            if (what == nullptr) return {Thrown::Kind::Expected, {}};
        }
        return {Thrown::Kind::Expected, std::string(std::string_view(what))};
    } else {
        return {Thrown::Kind::Expected, {}};
    }
}

// What the exception being handled is to a check that expects an E: one
// function for each type checked for, not for each check.
template <class E>
[[nodiscard]] Thrown classify_current() {
    try {
        throw;
    } catch (const E& error) {
        return thrown_as_expected(error);
    } catch (...) {
        return {Thrown::Kind::Other, current_exception_type()};
    }
}

// Evaluates the expression of a throws check and fails unless it threw an
// exception that `classify` takes for the expected type (whose what() is
// `what`, when given). A failed check inside the expression passes through.
// The texts are C strings, as the macros' literals are.
void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)());
void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)(), std::string_view what);

}  // namespace detail

namespace detail {

// The integers std::cmp_equal takes: no bool, no character types.
template <class T>
concept StandardInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

// A C string against a text: compared by content, never by address.
template <class A, class B>
concept ComparedAsTexts = (CString<A> || CString<B>)&&StringLike<A> && StringLike<B> &&
                          !std::is_null_pointer_v<A> && !std::is_null_pointer_v<B>;

template <class T>
[[nodiscard]] constexpr std::optional<std::string_view> text_of(const T& value) {
    if constexpr (CString<T>) {
        return c_string_text(value);
    } else {
        return std::string_view(value);
    }
}

template <class A, class B>
[[nodiscard]] constexpr bool equal(const A& a, const B& b) {
    if constexpr (StandardInteger<A> && StandardInteger<B>) {
        return std::cmp_equal(a, b);
    } else if constexpr (ComparedAsTexts<A, B>) {
        // A null pointer holds no text: it equals only another null pointer.
        return text_of(a) == text_of(b);
    } else {
        return a == b;
    }
}

// Integers compare by value whatever their types, as std::cmp_less does.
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

}  // namespace detail

// The checks, with the position first as in every function of this header.
// Test authors use the macros below, which fill the position in.
//
// A comparing check is one function for each relation and pair of types, kept
// out of line: a check costs its caller one call, and the compiler optimises
// the comparison once rather than at every check.
template <Then then, Relation relation, class A, class B>
[[gnu::noinline]] void check_relation(SourcePosition where, const A& left, const B& right) {
    if (!detail::holds<relation>(left, right))
        detail::fail_comparison(then, where, relation, detail::shown(left), detail::shown(right),
                                std::nullopt);
}

template <Then then, Relation relation, class A, class B>
[[gnu::noinline]] void check_relation(SourcePosition where, const A& left, const B& right,
                                      std::string_view message) {
    if (!detail::holds<relation>(left, right))
        detail::fail_comparison(then, where, relation, detail::shown(left), detail::shown(right),
                                message);
}

template <Then then = Then::Stop, class A, class B, class... Message>
void check_eq(SourcePosition where, const A& left, const B& right, const Message&... message) {
    check_relation<then, Relation::Equal>(where, left, right, message...);
}

template <Then then = Then::Stop, class A, class B, class... Message>
void check_ne(SourcePosition where, const A& left, const B& right, const Message&... message) {
    check_relation<then, Relation::NotEqual>(where, left, right, message...);
}

// A truth check without a message of its own: `message` is
// "assertion failed: " and the condition's source text.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view message) {
    if (!condition) detail::fail_with(then, where, message);
}

// A truth check with a message: the message is the whole failure text, and
// the condition's source text is not shown.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view, std::string_view message) {
    if (!condition) detail::fail_with(then, where, message);
}

template <class T>
concept Arithmetic = std::is_arithmetic_v<T>;

// Passes when |left - right| <= tolerance (never for NaN).
template <Then then = Then::Stop, Arithmetic A, Arithmetic B, Arithmetic T>
[[gnu::noinline]] void check_near(SourcePosition where, const A& left, const B& right,
                                  const T& tolerance) {
    using V = std::common_type_t<A, B, T>;
    const V a = static_cast<V>(left);
    const V b = static_cast<V>(right);
    const V difference = a > b ? static_cast<V>(a - b) : static_cast<V>(b - a);
    if (difference <= static_cast<V>(tolerance)) return;
    detail::fail_near(then, where, detail::shown(left), detail::shown(right),
                      detail::shown(difference), detail::shown(tolerance));
}

// The failure text of a required value that was absent.
inline constexpr std::string_view missing_value_text =
    "called `require` on an empty value: a value was required here";

// Required-value access: the value, or the end of the test at this position.
template <class T>
T& require(SourcePosition where, std::optional<T>& value) {
    if (!value) fail(where, missing_value_text);
    return *value;
}

template <class T>
const T& require(SourcePosition where, const std::optional<T>& value) {
    if (!value) fail(where, missing_value_text);
    return *value;
}

template <class T>
T require(SourcePosition where, std::optional<T>&& value) {
    if (!value) fail(where, missing_value_text);
    return std::move(*value);
}

template <class T>
T& require(SourcePosition where, T* pointer) {
    if (pointer == nullptr) fail(where, missing_value_text);
    return *pointer;
}

}  // namespace verdict

#include "verdict/decompose.hpp"

// VERDICT_CHECK_EQ(left, right) or VERDICT_CHECK_EQ(left, right, "message")
#define VERDICT_DETAIL_RELATION(then, relation, ...) \
    ::verdict::check_relation<then, ::verdict::Relation::relation>(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_CHECK_EQ(...) VERDICT_DETAIL_RELATION(::verdict::Then::Stop, Equal, __VA_ARGS__)
#define VERDICT_CHECK_NE(...) VERDICT_DETAIL_RELATION(::verdict::Then::Stop, NotEqual, __VA_ARGS__)
// VERDICT_CHECK(condition) or VERDICT_CHECK(condition, "message"): without a
// message the failure text is "assertion failed: " and the condition's text.
// A comparison without a message shows its two sides under that text.
#define VERDICT_CHECK(condition, ...) \
    VERDICT_DETAIL_CONDITION(::verdict::Then::Stop, condition __VA_OPT__(, ) __VA_ARGS__)
// The same checks going on after a failure: the test fails at its end.
#define VERDICT_EXPECT_EQ(...) VERDICT_DETAIL_RELATION(::verdict::Then::GoOn, Equal, __VA_ARGS__)
#define VERDICT_EXPECT_NE(...) VERDICT_DETAIL_RELATION(::verdict::Then::GoOn, NotEqual, __VA_ARGS__)
#define VERDICT_EXPECT(condition, ...) \
    VERDICT_DETAIL_CONDITION(::verdict::Then::GoOn, condition __VA_OPT__(, ) __VA_ARGS__)
// VERDICT_CHECK_NEAR(left, right, tolerance): |left - right| <= tolerance.
#define VERDICT_CHECK_NEAR(...) ::verdict::check_near(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_EXPECT_NEAR(...) \
    ::verdict::check_near<::verdict::Then::GoOn>(VERDICT_HERE, __VA_ARGS__)
// VERDICT_CHECK_THROWS(expression, Type): evaluating it throws a Type;
// VERDICT_CHECK_THROWS_WITH(expression, Type, "text") also checks what().
// The expression becomes a lambda the library calls, so that catching is
// compiled once there and once for each Type, never for each check.
#define VERDICT_DETAIL_THROWS(then, expression, Type, ...)                     \
    ::verdict::detail::check_thrown(                                           \
        then, VERDICT_HERE, #expression, #Type,                                \
        ::verdict::detail::evaluation([&] { static_cast<void>(expression); }), \
        &::verdict::detail::classify_current<Type> __VA_OPT__(, ) __VA_ARGS__)
#define VERDICT_CHECK_THROWS(expression, Type) \
    VERDICT_DETAIL_THROWS(::verdict::Then::Stop, expression, Type)
#define VERDICT_EXPECT_THROWS(expression, Type) \
    VERDICT_DETAIL_THROWS(::verdict::Then::GoOn, expression, Type)
#define VERDICT_CHECK_THROWS_WITH(expression, Type, text) \
    VERDICT_DETAIL_THROWS(::verdict::Then::Stop, expression, Type, text)
#define VERDICT_EXPECT_THROWS_WITH(expression, Type, text) \
    VERDICT_DETAIL_THROWS(::verdict::Then::GoOn, expression, Type, text)
// VERDICT_REQUIRE(optional_or_pointer): the value, or the end of the test here.
#define VERDICT_REQUIRE(value) ::verdict::require(VERDICT_HERE, (value))
// VERDICT_FAIL("message"): ends the test here.
#define VERDICT_FAIL(message) ::verdict::fail(VERDICT_HERE, (message))
// VERDICT_SKIP("reason"): ends the test here as ignored, with that reason.
#define VERDICT_SKIP(reason) ::verdict::skip(VERDICT_HERE, (reason))

#endif  // VERDICT_CXX20
