#pragma once

// Checks for test bodies. A failed check marks its test failed and writes its
// failure report; the VERDICT_CHECK_... forms then end the test at once, the
// VERDICT_EXPECT_... forms let it go on to fail at its end. Either way the
// test's failure text is that of its first failed check.

#if !defined(__cpp_exceptions)
#error \
    "verdict: test files need C++ exceptions: a failed check ends its test by throwing, and fixtures and throw checks catch. Compile the test files without -fno-exceptions (the code under test may keep it)."
#endif

#include <cstdint>
#include <optional>
#if !defined(__clang__)
#include <source_location>
#endif
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "verdict/debug.hpp"

namespace verdict {

// Where a check stands in its source file.
struct SourcePosition {
    const char* file;
    std::uint32_t line;
    std::uint32_t column;
};

// The position of the macro invocation that expands to it. g++ places
// std::source_location at the start of the invocation; clang 14 has no
// std::source_location and places its builtins at the closing parenthesis.
#if defined(__clang__)
#define VERDICT_HERE \
    (::verdict::SourcePosition{__builtin_FILE(), __builtin_LINE(), __builtin_COLUMN()})
#else
#define VERDICT_HERE                                                        \
    (::verdict::SourcePosition{std::source_location::current().file_name(), \
                               std::source_location::current().line(),      \
                               std::source_location::current().column()})
#endif

namespace detail {

// What a failed check throws to end its test. It derives from nothing, so
// `catch (const std::exception&)` in the code under test lets it pass; a
// `catch (...)` that swallows it changes nothing, as the test is already
// marked failed.
struct EndTest {};

}  // namespace detail

// Marks the current test failed, writes the failure report for `message` and
// ends the test.
[[noreturn]] void fail(std::string message, SourcePosition where);

// The same, but the test goes on (and fails at its end).
void fail_and_go_on(std::string message, SourcePosition where);

// Ends the current test as ignored, with `reason`; a test already marked
// failed stays failed.
[[noreturn]] void skip(std::string_view reason, SourcePosition where);

// The failure text of a failed comparison: `op` is "==" or "!=".
[[nodiscard]] std::string comparison_failure(std::string_view op, std::string_view left,
                                             std::string_view right,
                                             std::optional<std::string_view> message);

// The failure text of a failed closeness check.
[[nodiscard]] std::string near_failure(std::string_view left, std::string_view right,
                                       std::string_view difference, std::string_view tolerance);

namespace detail {

// How the expression of a throws check ended.
struct Thrown {
    enum class Kind { Nothing, Expected, Other };
    Kind kind = Kind::Nothing;
    // Expected: what() when the type has it; Other: the type thrown.
    std::string text;
};

// The type of the exception being handled, as the compiler spells it.
[[nodiscard]] std::string current_exception_type();

[[nodiscard]] inline Thrown thrown_other() {
    return {Thrown::Kind::Other, current_exception_type()};
}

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

// The failure text of a throws check, or nothing when it passed.
[[nodiscard]] std::optional<std::string> throws_failure(std::string_view expression,
                                                        std::string_view type, const Thrown& thrown,
                                                        std::optional<std::string_view> what);

}  // namespace detail

// Whether a failed check ends the test or lets it go on.
enum class Then : bool { Stop, GoOn };

namespace detail {

// The integers std::cmp_equal takes: no bool, no character types.
template <class T>
concept StandardInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

// A C string against a text: compared by content, never by address.
template <class A, class B>
concept ComparedAsTexts = (CString<A> || CString<B>)&&StringLike<A>&& StringLike<B> &&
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

template <Then then>
void failed(std::string message, SourcePosition where) {
    if constexpr (then == Then::Stop) {
        fail(std::move(message), where);
    } else {
        fail_and_go_on(std::move(message), where);
    }
}

// Out of line and cold: the passing path of a check stays a comparison.
template <Then then, class A, class B>
[[gnu::cold, gnu::noinline]] void fail_comparison(std::string_view op, const A& a, const B& b,
                                                  std::optional<std::string_view> message,
                                                  SourcePosition where) {
    failed<then>(comparison_failure(op, debug_text(a), debug_text(b), message), where);
}

}  // namespace detail

// The checks, with the position first. Test authors use the macros below,
// which fill the position in.
template <Then then = Then::Stop, class A, class B>
void check_eq(SourcePosition where, const A& left, const B& right) {
    if (!detail::equal(left, right))
        detail::fail_comparison<then>("==", left, right, std::nullopt, where);
}

template <Then then = Then::Stop, class A, class B>
void check_eq(SourcePosition where, const A& left, const B& right, std::string_view message) {
    if (!detail::equal(left, right))
        detail::fail_comparison<then>("==", left, right, message, where);
}

template <Then then = Then::Stop, class A, class B>
void check_ne(SourcePosition where, const A& left, const B& right) {
    if (detail::equal(left, right))
        detail::fail_comparison<then>("!=", left, right, std::nullopt, where);
}

template <Then then = Then::Stop, class A, class B>
void check_ne(SourcePosition where, const A& left, const B& right, std::string_view message) {
    if (detail::equal(left, right))
        detail::fail_comparison<then>("!=", left, right, message, where);
}

// A truth check: its message is the whole failure text.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view message) {
    if (!condition) detail::failed<then>(std::string(message), where);
}

// A truth check without a message names the condition's source text.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view, std::string_view message) {
    if (!condition) detail::failed<then>(std::string(message), where);
}

// Passes when |left - right| <= tolerance (never for NaN).
template <Then then = Then::Stop, class A, class B, class T>
requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>&&
             std::is_arithmetic_v<T>) void check_near(SourcePosition where, const A& left,
                                                      const B& right, const T& tolerance) {
    using V = std::common_type_t<A, B, T>;
    const V a = left;
    const V b = right;
    const V difference = a > b ? a - b : b - a;
    if (difference <= static_cast<V>(tolerance)) return;
    detail::failed<then>(near_failure(debug_text(left), debug_text(right), debug_text(difference),
                                      debug_text(tolerance)),
                         where);
}

template <Then then = Then::Stop>
void check_thrown(SourcePosition where, std::string_view expression, std::string_view type,
                  const detail::Thrown& thrown,
                  std::optional<std::string_view> what = std::nullopt) {
    if (auto text = detail::throws_failure(expression, type, thrown, what))
        detail::failed<then>(std::move(*text), where);
}

// The failure text of a required value that was absent.
inline constexpr std::string_view missing_value_text =
    "called `require` on an empty value: a value was required here";

// Required-value access: the value, or the end of the test at this position.
template <class T>
T& require(SourcePosition where, std::optional<T>& value) {
    if (!value) fail(std::string(missing_value_text), where);
    return *value;
}

template <class T>
const T& require(SourcePosition where, const std::optional<T>& value) {
    if (!value) fail(std::string(missing_value_text), where);
    return *value;
}

template <class T>
T require(SourcePosition where, std::optional<T>&& value) {
    if (!value) fail(std::string(missing_value_text), where);
    return std::move(*value);
}

template <class T>
T& require(SourcePosition where, T* pointer) {
    if (pointer == nullptr) fail(std::string(missing_value_text), where);
    return *pointer;
}

}  // namespace verdict

#include "verdict/decompose.hpp"

// VERDICT_CHECK_EQ(left, right) or VERDICT_CHECK_EQ(left, right, "message")
#define VERDICT_CHECK_EQ(...) ::verdict::check_eq(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_CHECK_NE(...) ::verdict::check_ne(VERDICT_HERE, __VA_ARGS__)
// VERDICT_CHECK(condition) or VERDICT_CHECK(condition, "message"): without a
// message the failure text is "assertion failed: " and the condition's text.
// A comparison without a message shows its two sides under that text.
#define VERDICT_CHECK(condition, ...) \
    VERDICT_DETAIL_CONDITION(::verdict::Then::Stop, condition __VA_OPT__(, ) __VA_ARGS__)
// The same checks going on after a failure: the test fails at its end.
#define VERDICT_EXPECT_EQ(...) ::verdict::check_eq<::verdict::Then::GoOn>(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_EXPECT_NE(...) ::verdict::check_ne<::verdict::Then::GoOn>(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_EXPECT(condition, ...) \
    VERDICT_DETAIL_CONDITION(::verdict::Then::GoOn, condition __VA_OPT__(, ) __VA_ARGS__)
// VERDICT_CHECK_NEAR(left, right, tolerance): |left - right| <= tolerance.
#define VERDICT_CHECK_NEAR(...) ::verdict::check_near(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_EXPECT_NEAR(...) \
    ::verdict::check_near<::verdict::Then::GoOn>(VERDICT_HERE, __VA_ARGS__)
// VERDICT_CHECK_THROWS(expression, Type): evaluating it throws a Type;
// VERDICT_CHECK_THROWS_WITH(expression, Type, "text") also checks what().
#define VERDICT_DETAIL_THROWS(then, expression, Type, ...)                     \
    ::verdict::check_thrown<then>(                                             \
        VERDICT_HERE, #expression, #Type, [&]() -> ::verdict::detail::Thrown { \
            try {                                                              \
                static_cast<void>(expression);                                 \
            } catch (const ::verdict::detail::EndTest&) {                      \
                throw;                                                         \
            } catch (const Type& verdict_error) {                              \
                return ::verdict::detail::thrown_as_expected(verdict_error);   \
            } catch (...) {                                                    \
                return ::verdict::detail::thrown_other();                      \
            }                                                                  \
            return {};                                                         \
        }() __VA_OPT__(, ) __VA_ARGS__)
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
#define VERDICT_FAIL(message) ::verdict::fail((message), VERDICT_HERE)
// VERDICT_SKIP("reason"): ends the test here as ignored, with that reason.
#define VERDICT_SKIP(reason) ::verdict::skip((reason), VERDICT_HERE)
