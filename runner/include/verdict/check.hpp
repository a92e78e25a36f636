#pragma once

// Checks for test bodies. A failed check writes its failure report and ends
// the test at once; later steps of the test do not run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "verdict/debug.hpp"

namespace verdict {

// Where a check stands in its source file. The defaults are filled in by the
// compiler at the call site, so a check records its own position.
struct SourcePosition {
    const char* file;
    std::uint32_t line;
    std::uint32_t column;

    [[nodiscard]] static constexpr SourcePosition current(const char* file = __builtin_FILE(),
                                                          std::uint32_t line = __builtin_LINE(),
                                                          std::uint32_t column = __builtin_COLUMN()) {
        return {file, line, column};
    }
};

// Writes the failure report for `message` and ends the current test.
[[noreturn]] void fail(std::string message, SourcePosition where = SourcePosition::current());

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

template <Debuggable A, Debuggable B>
void check_eq(const A& left, const B& right, SourcePosition where = SourcePosition::current()) {
    if (!detail::equal(left, right)) detail::fail_comparison("==", left, right, std::nullopt, where);
}

template <Debuggable A, Debuggable B>
void check_eq(const A& left, const B& right, std::string_view message,
              SourcePosition where = SourcePosition::current()) {
    if (!detail::equal(left, right)) detail::fail_comparison("==", left, right, message, where);
}

template <Debuggable A, Debuggable B>
void check_ne(const A& left, const B& right, SourcePosition where = SourcePosition::current()) {
    if (detail::equal(left, right)) detail::fail_comparison("!=", left, right, std::nullopt, where);
}

template <Debuggable A, Debuggable B>
void check_ne(const A& left, const B& right, std::string_view message,
              SourcePosition where = SourcePosition::current()) {
    if (detail::equal(left, right)) detail::fail_comparison("!=", left, right, message, where);
}

// A truth check: its message is the whole failure text.
inline void check(bool condition, std::string_view message,
                  SourcePosition where = SourcePosition::current()) {
    if (!condition) fail(std::string(message), where);
}

// The failure text of a required value that was absent.
inline constexpr std::string_view missing_value_text =
    "called `require` on an empty value: a value was required here";

// Required-value access: the value, or the end of the test at this position.
template <class T>
T& require(std::optional<T>& value, SourcePosition where = SourcePosition::current()) {
    if (!value) fail(std::string(missing_value_text), where);
    return *value;
}

template <class T>
const T& require(const std::optional<T>& value, SourcePosition where = SourcePosition::current()) {
    if (!value) fail(std::string(missing_value_text), where);
    return *value;
}

template <class T>
T require(std::optional<T>&& value, SourcePosition where = SourcePosition::current()) {
    if (!value) fail(std::string(missing_value_text), where);
    return std::move(*value);
}

template <class T>
T& require(T* pointer, SourcePosition where = SourcePosition::current()) {
    if (pointer == nullptr) fail(std::string(missing_value_text), where);
    return *pointer;
}

}  // namespace verdict
