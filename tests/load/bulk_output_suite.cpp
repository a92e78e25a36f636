// Many tests that each print a mebibyte: what a run holds and writes when
// every test's output is shown at the end. BULK_TESTS sets how many tests
// there are; BULK_FAIL=1 makes each fail after printing.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bulk_plan.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

verdict::BodyResult prints() {
    const std::string line = bulk::line();
    for (std::size_t i = 0; i < bulk::lines_per_test; ++i) std::cout << line;
    return verdict::BodyResult::success();
}

verdict::BodyResult prints_then_fails() {
    static_cast<void>(prints());
    return verdict::BodyResult::failed("printed, then failed");
}

}  // namespace

int main(int argc, char** argv) {
    const char* count_setting = std::getenv("BULK_TESTS");
    const std::size_t count =
        count_setting != nullptr ? std::strtoul(count_setting, nullptr, 10) : bulk::default_tests;
    const char* fail_setting = std::getenv("BULK_FAIL");
    const bool fail = fail_setting != nullptr && std::string(fail_setting) == "1";
    // The descriptors view these names, so the list never reallocates.
    std::vector<std::string> names;
    names.reserve(count);
    std::vector<verdict::TestDescriptor> tests;
    tests.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(bulk::name_of(i));
        verdict::TestDescriptor test;
        test.name = names.back();
        test.source_path = "tests/load/bulk_output_suite.cpp";
        test.start_line = test.end_line = 1;
        test.start_col = test.end_col = 1;
        test.test_kind = verdict::TestKind::Unit;
        test.body = fail ? &prints_then_fails : &prints;
        tests.push_back(test);
    }
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
