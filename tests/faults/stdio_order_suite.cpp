// Prints through C stdio from main and from tests, while the runner writes
// its own report with system calls: the order must hold through a pipe.

#include <cstdio>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(prints_then_passes) {
    std::printf("printed by a passing test\n");
}

VERDICT_TEST(prints_then_fails) {
    std::printf("printed before failing\n");
    VERDICT_FAIL("failing after printing");
}

int main(int argc, char** argv) {
    std::printf("printed by main before the run\n");
    static constexpr const verdict::TestDescriptor* tests[] = {
        &prints_then_passes_test,
        &prints_then_fails_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
