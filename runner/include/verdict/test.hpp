#pragma once

// Declaring tests and benchmarks.
//
//   VERDICT_TEST(name) { ... }                               a test
//   VERDICT_TEST_WITH(verdict::should_panic(), name) { ... } a test expected to fail
//   VERDICT_TEST_WITH(verdict::should_panic("text"), name)   ... whose failure text contains "text"
//   VERDICT_TEST_WITH(verdict::ignore("reason"), name)       run only with --ignored
//   VERDICT_BENCH(name) { b.iter([] { ... }); }              a benchmark
//
// Each declares `name##_test`, the test's descriptor, for the registration
// list handed to `verdict::test_main_static`. The descriptor records the span
// of the function's name, so write the name directly before the closing
// parenthesis.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "verdict/bench.hpp"
#include "verdict/check.hpp"
#include "verdict/descriptor.hpp"

#ifndef VERDICT_TEST_KIND
#define VERDICT_TEST_KIND Unit
#endif

namespace verdict {

// Attributes of a test, combined with `|`.
struct Attributes {
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    ExpectedFailure expected_failure;

    friend constexpr Attributes operator|(Attributes a, const Attributes& b) {
        if (b.ignore) {
            a.ignore = true;
            a.ignore_message = b.ignore_message;
        }
        if (b.expected_failure.expected()) a.expected_failure = b.expected_failure;
        return a;
    }
};

[[nodiscard]] constexpr Attributes ignore() { return {.ignore = true}; }
[[nodiscard]] constexpr Attributes ignore(std::string_view reason) {
    return {.ignore = true, .ignore_message = reason};
}
[[nodiscard]] constexpr Attributes should_panic() {
    return {.expected_failure = {ExpectedFailure::Mode::Yes, {}}};
}
[[nodiscard]] constexpr Attributes should_panic(std::string_view expected) {
    return {.expected_failure = {ExpectedFailure::Mode::WithText, expected}};
}

// The failure text of a body whose termination status is not 0.
[[nodiscard]] std::string nonzero_status_text(long long status);

namespace detail {

// Runs a test function and turns what it returned into the body's result:
// nothing is status 0, an integer is its own status.
template <auto Fn>
BodyResult run_body() {
    using R = std::invoke_result_t<decltype(Fn)>;
    if constexpr (std::is_void_v<R>) {
        Fn();
        return BodyResult::success();
    } else {
        static_assert(std::is_integral_v<R>, "a test returns nothing or an integer status");
        const auto status = static_cast<long long>(Fn());
        return status == 0 ? BodyResult::success() : BodyResult::failed(nonzero_status_text(status));
    }
}

struct Span {
    std::size_t start_col;
    std::size_t end_col;
};

// Compilers place __builtin_COLUMN() inside a macro at the invocation's
// closing parenthesis, which directly follows the name.
[[nodiscard]] constexpr Span name_span(std::string_view name, std::size_t closing_column) {
    return {closing_column - name.size(), closing_column};
}

[[nodiscard]] constexpr TestDescriptor describe(std::string_view name, std::string_view file,
                                                std::size_t line, std::size_t closing_column,
                                                const Attributes& attributes, TestKind kind,
                                                TestBody body) {
    const Span span = name_span(name, closing_column);
    return TestDescriptor{
        .name = name,
        .ignore = attributes.ignore,
        .ignore_message = attributes.ignore_message,
        .source_path = file,
        .start_line = line,
        .start_col = span.start_col,
        .end_line = line,
        .end_col = span.end_col,
        .expected_failure = attributes.expected_failure,
        .compile_failure_expected = false,
        .compile_only = false,
        .test_kind = kind,
        .body = body,
    };
}

}  // namespace detail

}  // namespace verdict

#define VERDICT_TEST_WITH(attributes, name)                                                  \
    static void name();                                                                      \
    inline constexpr ::verdict::TestDescriptor name##_test = ::verdict::detail::describe(    \
        #name, __FILE__, __builtin_LINE(), __builtin_COLUMN(), (attributes),                 \
        ::verdict::TestKind::VERDICT_TEST_KIND, {.test = &::verdict::detail::run_body<&name>}); \
    static void name()

#define VERDICT_TEST(name) VERDICT_TEST_WITH(::verdict::Attributes{}, name)

#define VERDICT_BENCH_WITH(attributes, name)                                                 \
    static void name(::verdict::Bencher&);                                                   \
    inline constexpr ::verdict::TestDescriptor name##_test = ::verdict::detail::describe(    \
        #name, __FILE__, __builtin_LINE(), __builtin_COLUMN(), (attributes),                 \
        ::verdict::TestKind::VERDICT_TEST_KIND, {.bench = &name});                           \
    static void name([[maybe_unused]] ::verdict::Bencher& b)

#define VERDICT_BENCH(name) VERDICT_BENCH_WITH(::verdict::Attributes{}, name)
