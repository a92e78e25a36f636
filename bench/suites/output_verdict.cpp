// One passing test that prints BENCH_LINES lines of BENCH_LINE_BYTES bytes
// each, one insertion a line, for the cost of captured output in isolation.
// BENCH_CRASH_ALL makes BENCH_TESTS tests that each segfault instead.

#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "settings.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

VERDICT_TEST(prints) {
    const std::size_t lines = bench::setting("BENCH_LINES", 100'000);
    const std::string line(bench::setting("BENCH_LINE_BYTES", 20) - 1, 'x');
    for (std::size_t i = 0; i < lines; ++i) std::cout << line << '\n';
}

VERDICT_TEST(crashes) {
    ::raise(SIGSEGV);
}

}  // namespace

int main(int argc, char** argv) {
    const bool crash_all = bench::setting("BENCH_CRASH_ALL", 0) != 0;
    const std::size_t count = crash_all ? bench::trivial_test_count() : 0;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.push_back("crash_" + std::to_string(i));
    std::vector<verdict::TestDescriptor> tests;
    if (!crash_all) tests.push_back(prints_test);
    for (const std::string& name : names) {
        verdict::TestDescriptor test = crashes_test;
        test.name = name;
        tests.push_back(test);
    }
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
