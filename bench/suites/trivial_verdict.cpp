// BENCH_TESTS (default 10,000) trivial tests, made in code from one declared
// test so that the count is a run-time choice; BENCH_CRASH_AT makes one of
// them crash, for the isolated runs.

#include <signal.h>

#include <string>
#include <vector>

#include "settings.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

VERDICT_TEST(trivial) {}

VERDICT_TEST(crashes) {
    ::raise(SIGSEGV);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = bench::trivial_test_count();
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bench::TrivialName name = bench::trivial_name(i);
        names.push_back(name.module + "::" + name.test);
    }
    std::vector<verdict::TestDescriptor> tests;
    tests.reserve(count);
    const std::size_t crash_at = bench::crashing_test();
    for (const std::string& name : names) {
        verdict::TestDescriptor test = tests.size() + 1 == crash_at ? crashes_test : trivial_test;
        test.name = name;
        tests.push_back(test);
    }
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
