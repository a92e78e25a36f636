#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Declaring tests and benchmarks.
//
// clang-format off
//   VERDICT_TEST(name) { ... }                                 a test
//   VERDICT_TEST(name, verdict::should_panic()) { ... }        a test expected to fail
//   VERDICT_TEST(name, verdict::should_panic("text")) { ... }  ... whose failure text contains "text"
//   VERDICT_TEST(name, verdict::ignore("reason")) { ... }      run only with --ignored
//   VERDICT_TEST(name, verdict::tags("slow db")) { ... }       tags that select it (VERDICT_TAGS)
//   VERDICT_BENCH(name) { b.iter([] { ... }); }                a benchmark
//   VERDICT_TABLE(name, rows) { ... row ... }                  a test per row: name::LABEL
//   VERDICT_FIXTURE_TABLE(name, Fixture, rows) { ... row ... } the same, each row with a fixture,
//                                                               built from the row when it takes one
//   VERDICT_FIXTURE_TEST(name, Fixture) { ... }                the body a member of a Fixture built for it
// clang-format on
//
// Attributes combine with `|`; a table's apply to each of its rows. Each
// macro registers its tests with the process-wide registry
// (verdict/registry.hpp) during static initialisation. All but VERDICT_TABLE
// declare `name##_test`, the test's descriptor, with internal linkage: two
// files may use one name without a clash at link time (the registry then
// refuses the pair), and a fixed list for `verdict::test_main_static` may
// still name the descriptors of its own file.
// The descriptor records the span of the function's name, which is found from
// the macro's own position: write the name directly after the parenthesis.
// Test functions are never inlined, so backtraces always show their frame.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "verdict/bench.hpp"
#include "verdict/check.hpp"
#include "verdict/compare.hpp"
#include "verdict/death.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/label.hpp"
#include "verdict/message.hpp"
#include "verdict/range.hpp"
#include "verdict/registry.hpp"
#include "verdict/sections.hpp"
#include "verdict/status_text.hpp"
#include "verdict/throws.hpp"

#ifndef VERDICT_TEST_KIND
#define VERDICT_TEST_KIND Unit
#endif

namespace verdict {

// Attributes of a test, combined with `|`.
struct Attributes {
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    ExpectedFailure expected_failure;
    std::string_view tags;

    friend constexpr Attributes operator|(Attributes a, const Attributes& b) {
        if (b.ignore) {
            a.ignore = true;
            a.ignore_message = b.ignore_message;
        }
        if (b.expected_failure.expected()) a.expected_failure = b.expected_failure;
        if (!b.tags.empty()) a.tags = b.tags;
        return a;
    }
};

[[nodiscard]] constexpr Attributes ignore() {
    Attributes attributes;
    attributes.ignore = true;
    return attributes;
}
[[nodiscard]] constexpr Attributes ignore(std::string_view reason) {
    Attributes attributes = ignore();
    attributes.ignore_message = reason;
    return attributes;
}
[[nodiscard]] constexpr Attributes should_panic() {
    Attributes attributes;
    attributes.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    return attributes;
}
[[nodiscard]] constexpr Attributes should_panic(std::string_view expected) {
    Attributes attributes;
    attributes.expected_failure = {ExpectedFailure::Mode::WithText, expected};
    return attributes;
}

namespace detail {

[[nodiscard]] constexpr bool tag_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Never defined: only called where a tag is refused at compile time.
void a_tag_holds_only_ascii_letters_digits_underscore_dash_and_dot();

}  // namespace detail

// The test's tags, separated by spaces: each of ASCII letters, digits, `_`,
// `-` and `.`, so that it is a CTest label and a word of VERDICT_TAGS as it
// stands. One call per test; a later one replaces it.
[[nodiscard]] consteval Attributes tags(std::string_view words) {
    for (const char c : words) {
        if (c != ' ' && !detail::tag_character(c)) {
#if defined(__cpp_exceptions)
            throw "a tag holds only ASCII letters, digits, `_`, `-` and `.`";
#else
            // Not a constant expression either: the build stops here.
            detail::a_tag_holds_only_ascii_letters_digits_underscore_dash_and_dot();
#endif
        }
    }
    Attributes attributes;
    attributes.tags = words;
    return attributes;
}

namespace detail {

// Runs a test function and turns what it returned into the body's result:
// nothing is status 0, an integer is its own status.
template <auto Fn>
BodyResult run_body_once(const void*) {
    using R = std::invoke_result_t<decltype(Fn)>;
    if constexpr (std::is_void_v<R>) {
        Fn();
        return BodyResult::success();
    } else {
        static_assert(std::is_integral_v<R>, "a test returns nothing or an integer status");
        const auto status = static_cast<long long>(Fn());
        return status == 0 ? BodyResult::success()
                           : BodyResult::failed(nonzero_status_text(status));
    }
}

// Once for each leaf section of the body (verdict/sections.hpp).
template <auto Fn>
BodyResult run_body() {
    return run_leaves(&run_body_once<Fn>, nullptr);
}

struct Span {
    std::size_t start_col;
    std::size_t end_col;
};

// Where the name stands, from where the declaring macro's name does: it
// follows `VERDICT_TEST(`.
[[nodiscard]] constexpr Span name_span(std::string_view name, std::string_view macro,
                                       std::size_t column) {
    const std::size_t start = column + macro.size() + 1;
    return {start, start + name.size()};
}

[[nodiscard]] constexpr TestDescriptor describe(std::string_view name, std::string_view macro,
                                                SourcePosition where, const Attributes& attributes,
                                                TestKind kind, TestBody body) {
    const Span span = name_span(name, macro, where.column);
    return TestDescriptor{
        .name = name,
        .ignore = attributes.ignore,
        .ignore_message = attributes.ignore_message,
        .source_path = where.file,
        .start_line = where.line,
        .start_col = span.start_col,
        .end_line = where.line,
        .end_col = span.end_col,
        .expected_failure = attributes.expected_failure,
        .compile_failure_expected = false,
        .compile_only = false,
        .test_kind = kind,
        .body = body,
        .tags = attributes.tags,
    };
}

template <class Row>
concept LabelledRow = requires(const Row& row) { std::string_view(row.label); };

template <class Row>
concept DescribedRow = requires(const Row& row) { std::string_view(row.description); };

// A row's label: its `label` as it is, else its `description`, else its
// printed form, each made a name by test_label.
template <class Row>
[[nodiscard]] std::string row_label(const Row& row) {
    if constexpr (LabelledRow<Row>) {
        return std::string(std::string_view(row.label));
    } else if constexpr (DescribedRow<Row>) {
        return test_label(row.description);
    } else {
        return test_label(debug_string(row));
    }
}

// A row's body: the table's function, given the row.
template <auto Fn, class Row>
BodyResult run_row_once(const void* row) {
    Fn(*static_cast<const Row*>(row));
    return BodyResult::success();
}

template <auto Fn, class Row>
BodyResult run_body_of_row(const void* row) {
    return run_leaves(&run_row_once<Fn, Row>, row);
}

template <class Rows>
void append_rows(std::vector<TableRow>& out, const Rows& rows) {
    for (const auto& row : rows) out.push_back({row_label(row), &row});
}

// Lists the rows `Source` yields, once the program has started. A range it
// makes (a function's result) is kept for the process: its rows are the
// tests' rows.
template <class Source>
void list_rows(std::vector<TableRow>& out) {
    using Result = decltype(Source{}());
    if constexpr (std::is_reference_v<Result>) {
        append_rows(out, Source{}());
    } else {
        static const Result kept = Source{}();
        append_rows(out, kept);
    }
}

// Registers every row `source` yields as a test of its own (see register_table).
template <BodyResult (*Body)(const void*), class Source>
bool register_rows(Source, TestDescriptor table) noexcept {
    using Row = ElementOf<decltype(Source{}())>;
    static_assert(LabelledRow<Row> || DescribedRow<Row> || Debuggable<Row>,
                  "a table's row needs a member `label` (a text that names the row's test "
                  "NAME::LABEL), a member `description` (free text, made a name by "
                  "verdict::test_label) or a printed form (verdict::Debug)");
    table.body = BoundBody{Body, nullptr};
    return register_table(table, &list_rows<Source>);
}

// The failure text of a fixture whose constructor threw the exception being
// handled: it names the fixture and carries what().
[[nodiscard]] std::string fixture_failure(std::string_view fixture);

// A fixture test's body: builds the test's object (derived from its fixture)
// on the test's own thread, runs the body in it, and destroys it however the
// body ends; with `row`, a table row's body gets it.
template <class Test>
BodyResult run_fixture_once(const void* row) {
    std::optional<Test> test;
    const auto build = [&] {
        if constexpr (requires { typename Test::verdict_row; }) {
            using Row = typename Test::verdict_row;
            // A fixture that reads its row is built from it.
            if constexpr (std::is_constructible_v<Test, const Row&>) {
                test.emplace(*static_cast<const Row*>(row));
            } else {
                test.emplace();
            }
        } else {
            test.emplace();
        }
    };
#if defined(__cpp_exceptions)
    try {
        build();
    } catch (const EndTest&) {
        throw;
    } catch (...) {
        return BodyResult::failed(fixture_failure(Test::verdict_fixture));
    }
#else
    build();
#endif
    if constexpr (requires { typename Test::verdict_row; }) {
        test->verdict_body(*static_cast<const typename Test::verdict_row*>(row));
    } else {
        test->verdict_body();
    }
    return BodyResult::success();
}

// A fresh fixture for each leaf section.
template <class Test>
BodyResult run_body_with_fixture() {
    return run_leaves(&run_fixture_once<Test>, nullptr);
}

template <class Test>
BodyResult run_fixture_row(const void* row) {
    return run_leaves(&run_fixture_once<Test>, row);
}

}  // namespace detail

}  // namespace verdict

// What a test body is declared with: it keeps a frame of its own in a
// backtrace, never inlined into the runner's caller, and its last call is
// never made a jump (as optimisers make it), which would put the caller's
// frame in its place.
#if defined(__clang__)
#define VERDICT_DETAIL_BODY [[gnu::noinline, clang::disable_tail_calls]]
#elif defined(__GNUC__)
#define VERDICT_DETAIL_BODY [[gnu::noinline, gnu::optimize("no-optimize-sibling-calls")]]
#else
#define VERDICT_DETAIL_BODY [[gnu::noinline]]
#endif

#define VERDICT_TEST VERDICT_DETAIL_PLACE VERDICT_DETAIL_TEST
#define VERDICT_DETAIL_TEST(name, ...)                                                            \
    name##_verdict_place{};                                                                       \
    static void name##_verdict_body();                                                            \
    static constexpr ::verdict::TestDescriptor name##_test = ::verdict::detail::describe(         \
        #name, "VERDICT_TEST", VERDICT_DETAIL_PLACE_IN(name##_verdict_place),                     \
        ::verdict::Attributes {} __VA_OPT__(| __VA_ARGS__),                                       \
        ::verdict::TestKind::VERDICT_TEST_KIND,                                                   \
        ::verdict::TestFn{&::verdict::detail::run_body<&name##_verdict_body>});                   \
    [[maybe_unused]] static const bool name##_registered = ::verdict::register_test(name##_test); \
    VERDICT_DETAIL_BODY static void name##_verdict_body()

#define VERDICT_BENCH VERDICT_DETAIL_PLACE VERDICT_DETAIL_BENCH
#define VERDICT_DETAIL_BENCH(name, ...)                                                           \
    name##_verdict_place{};                                                                       \
    static void name##_verdict_body(::verdict::Bencher&);                                         \
    static constexpr ::verdict::TestDescriptor name##_test = ::verdict::detail::describe(         \
        #name, "VERDICT_BENCH", VERDICT_DETAIL_PLACE_IN(name##_verdict_place),                    \
        ::verdict::Attributes {} __VA_OPT__(| __VA_ARGS__),                                       \
        ::verdict::TestKind::VERDICT_TEST_KIND, ::verdict::BenchFn{&name##_verdict_body});        \
    [[maybe_unused]] static const bool name##_registered = ::verdict::register_test(name##_test); \
    VERDICT_DETAIL_BODY static void name##_verdict_body([[maybe_unused]] ::verdict::Bencher& b)

// The rows of a table, read when the program has started.
#define VERDICT_DETAIL_ROWS(rows) []() -> decltype(auto) { return (rows); }

#define VERDICT_TABLE VERDICT_DETAIL_PLACE VERDICT_DETAIL_TABLE
#define VERDICT_DETAIL_TABLE(name, rows, ...)                                             \
    name##_verdict_place{};                                                               \
    static void name##_verdict_body(const ::verdict::detail::ElementOf<decltype(rows)>&); \
    [[maybe_unused]] static const bool name##_registered =                                \
        ::verdict::detail::register_rows<&::verdict::detail::run_body_of_row<             \
            &name##_verdict_body, ::verdict::detail::ElementOf<decltype(rows)>>>(         \
            VERDICT_DETAIL_ROWS(rows),                                                    \
            ::verdict::detail::describe(                                                  \
                #name, "VERDICT_TABLE", VERDICT_DETAIL_PLACE_IN(name##_verdict_place),    \
                ::verdict::Attributes {} __VA_OPT__(| __VA_ARGS__),                       \
                ::verdict::TestKind::VERDICT_TEST_KIND, ::verdict::BoundBody{}));         \
    VERDICT_DETAIL_BODY static void name##_verdict_body(                                  \
        [[maybe_unused]] const ::verdict::detail::ElementOf<decltype(rows)>& row)

// A table whose body is a member of a class derived from Fixture, built
// afresh for each row.
#define VERDICT_FIXTURE_TABLE VERDICT_DETAIL_PLACE VERDICT_DETAIL_FIXTURE_TABLE
#define VERDICT_DETAIL_FIXTURE_TABLE(name, Fixture, rows, ...)                                 \
    name##_verdict_place{};                                                                    \
    namespace {                                                                                \
    struct name##_fixture final : Fixture {                                                    \
        using Fixture::Fixture;                                                                \
        static constexpr std::string_view verdict_fixture = #Fixture;                          \
        using verdict_row = ::verdict::detail::ElementOf<decltype(rows)>;                      \
        void verdict_body(const verdict_row& row);                                             \
    };                                                                                         \
    }                                                                                          \
    [[maybe_unused]] static const bool name##_registered =                                     \
        ::verdict::detail::register_rows<&::verdict::detail::run_fixture_row<name##_fixture>>( \
            VERDICT_DETAIL_ROWS(rows),                                                         \
            ::verdict::detail::describe(                                                       \
                #name, "VERDICT_FIXTURE_TABLE", VERDICT_DETAIL_PLACE_IN(name##_verdict_place), \
                ::verdict::Attributes {} __VA_OPT__(| __VA_ARGS__),                            \
                ::verdict::TestKind::VERDICT_TEST_KIND, ::verdict::BoundBody{}));              \
    VERDICT_DETAIL_BODY void name##_fixture::verdict_body([[maybe_unused]] const verdict_row& row)

#define VERDICT_FIXTURE_TEST VERDICT_DETAIL_PLACE VERDICT_DETAIL_FIXTURE_TEST
#define VERDICT_DETAIL_FIXTURE_TEST(name, Fixture, ...)                                           \
    name##_verdict_place{};                                                                       \
    namespace {                                                                                   \
    struct name##_fixture final : Fixture {                                                       \
        static constexpr std::string_view verdict_fixture = #Fixture;                             \
        void verdict_body();                                                                      \
    };                                                                                            \
    }                                                                                             \
    static constexpr ::verdict::TestDescriptor name##_test = ::verdict::detail::describe(         \
        #name, "VERDICT_FIXTURE_TEST", VERDICT_DETAIL_PLACE_IN(name##_verdict_place),             \
        ::verdict::Attributes {} __VA_OPT__(| __VA_ARGS__),                                       \
        ::verdict::TestKind::VERDICT_TEST_KIND,                                                   \
        ::verdict::TestFn{&::verdict::detail::run_body_with_fixture<name##_fixture>});            \
    [[maybe_unused]] static const bool name##_registered = ::verdict::register_test(name##_test); \
    VERDICT_DETAIL_BODY void name##_fixture::verdict_body()

#endif  // VERDICT_CXX20
