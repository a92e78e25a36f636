#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace verdict {

enum class TestKind { Unit, Integration, Example, Unknown };

// How a test is expected to end: normally, by failing, or by failing with a
// failure text that contains `text`.
struct ExpectedFailure {
    enum class Mode { No, Yes, WithText };
    Mode mode = Mode::No;
    std::string_view text;

    [[nodiscard]] constexpr bool expected() const { return mode != Mode::No; }
};

// Success, or the failure text a body ended with.
struct BodyResult {
    std::optional<std::string> failure;

    [[nodiscard]] static BodyResult success() { return {}; }
    [[nodiscard]] static BodyResult failed(std::string text) { return {std::move(text)}; }
    [[nodiscard]] bool ok() const { return !failure.has_value(); }
};

class Bencher;

using TestFn = BodyResult (*)();
using BenchFn = void (*)(Bencher&);

// A body bound to data of its own, such as a table's row: `fn(context)`.
struct BoundBody {
    BodyResult (*fn)(const void* context) = nullptr;
    const void* context = nullptr;
};

// What a test runs: a plain test function, a benchmark, or a bound body.
using TestBody = std::variant<TestFn, BenchFn, BoundBody>;

[[nodiscard]] constexpr bool is_benchmark(const TestBody& body) {
    return std::holds_alternative<BenchFn>(body);
}

struct TestDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    // Null-terminated, as __FILE__ and string literals are: the report of an
    // exception that leaves the test names this file as a C string.
    std::string_view source_path;
    std::size_t start_line = 0;
    std::size_t start_col = 0;
    std::size_t end_line = 0;
    std::size_t end_col = 0;
    ExpectedFailure expected_failure;
    bool compile_failure_expected = false;
    bool compile_only = false;
    TestKind test_kind = TestKind::Unknown;
    TestBody body;
    // Words that select the test and become CTest labels, separated by spaces.
    std::string_view tags{};
};

}  // namespace verdict

#endif  // VERDICT_CXX20
