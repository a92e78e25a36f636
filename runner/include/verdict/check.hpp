#pragma once

// Checks for test bodies. A failed check writes its failure report and ends
// the test at once; later steps of the test do not run.

#include <cstdint>
#include <optional>
#if !defined(__clang__)
#include <source_location>
#endif
#include <string>
#include <string_view>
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

// Writes the failure report for `message` and ends the current test.
[[noreturn]] void fail(std::string message, SourcePosition where);

// The failure text of a failed comparison: `op` is "==" or "!=".
[[nodiscard]] std::string comparison_failure(std::string_view op, std::string_view left,
                                             std::string_view right,
                                             std::optional<std::string_view> message);

namespace detail {

template <class A, class B>
[[nodiscard]] constexpr bool equal(const A& a, const B& b) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && !std::is_same_v<A, bool> &&
                  !std::is_same_v<B, bool>) {
        return std::cmp_equal(a, b);
    } else {
        return a == b;
    }
}

template <class A, class B>
[[noreturn]] void fail_comparison(std::string_view op, const A& a, const B& b,
                                  std::optional<std::string_view> message, SourcePosition where) {
    fail(comparison_failure(op, debug_string(a), debug_string(b), message), where);
}

}  // namespace detail

// The checks, with the position first. Test authors use the macros below,
// which fill the position in.
template <Debuggable A, Debuggable B>
void check_eq(SourcePosition where, const A& left, const B& right) {
    if (!detail::equal(left, right))
        detail::fail_comparison("==", left, right, std::nullopt, where);
}

template <Debuggable A, Debuggable B>
void check_eq(SourcePosition where, const A& left, const B& right, std::string_view message) {
    if (!detail::equal(left, right)) detail::fail_comparison("==", left, right, message, where);
}

template <Debuggable A, Debuggable B>
void check_ne(SourcePosition where, const A& left, const B& right) {
    if (detail::equal(left, right)) detail::fail_comparison("!=", left, right, std::nullopt, where);
}

template <Debuggable A, Debuggable B>
void check_ne(SourcePosition where, const A& left, const B& right, std::string_view message) {
    if (detail::equal(left, right)) detail::fail_comparison("!=", left, right, message, where);
}

// A truth check: its message is the whole failure text.
inline void check(SourcePosition where, bool condition, std::string_view message) {
    if (!condition) fail(std::string(message), where);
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

// VERDICT_CHECK_EQ(left, right) or VERDICT_CHECK_EQ(left, right, "message")
#define VERDICT_CHECK_EQ(...) ::verdict::check_eq(VERDICT_HERE, __VA_ARGS__)
#define VERDICT_CHECK_NE(...) ::verdict::check_ne(VERDICT_HERE, __VA_ARGS__)
// VERDICT_CHECK(condition, "message")
#define VERDICT_CHECK(condition, message) ::verdict::check(VERDICT_HERE, (condition), (message))
// VERDICT_REQUIRE(optional_or_pointer): the value, or the end of the test here.
#define VERDICT_REQUIRE(value) ::verdict::require(VERDICT_HERE, (value))
// VERDICT_FAIL("message"): ends the test here.
#define VERDICT_FAIL(message) ::verdict::fail((message), VERDICT_HERE)
