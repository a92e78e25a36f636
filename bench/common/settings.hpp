#pragma once

// Sizes of the synthetic suites, from the environment so that one build
// serves both the measurements and the quick smoke run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

// The environment variable `name` as a positive whole number, else `fallback`.
[[nodiscard]] inline std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(value, &end, 10);
    if (*end != '\0' || parsed == 0) return fallback;
    return parsed;
}

// BENCH_TESTS: how many trivial tests.
[[nodiscard]] inline std::size_t trivial_test_count() {
    return static_cast<std::size_t>(setting("BENCH_TESTS", 10'000));
}

// BENCH_CRASH_AT: the 1-based place of the one trivial test that crashes
// instead (a segfault), or 0 for none.
[[nodiscard]] inline std::size_t crashing_test() {
    return static_cast<std::size_t>(setting("BENCH_CRASH_AT", 0));
}

// BENCH_OUTPUT_MIB: how much the failing test prints.
[[nodiscard]] inline std::size_t loud_output_bytes() {
    return static_cast<std::size_t>(setting("BENCH_OUTPUT_MIB", 64)) << 20;
}

// "module_007::case_00042" style names: a path of two parts, as unit tests
// in a larger project have.
struct TrivialName {
    std::string module;
    std::string test;
};

[[nodiscard]] inline TrivialName trivial_name(std::size_t index) {
    std::string module = std::to_string(index / 100);
    std::string test = std::to_string(index);
    module.insert(0, 3 - std::min<std::size_t>(3, module.size()), '0');
    test.insert(0, 5 - std::min<std::size_t>(5, test.size()), '0');
    return {"module_" + module, "case_" + test};
}

}  // namespace bench
