// A program with a main of its own: set up, then run the registered tests.

#include <cstdio>

#include "verdict/registry.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(runs_after_the_set_up) {
    VERDICT_CHECK_EQ(1 + 1, 2);
}

int main(int argc, char** argv) {
    // Whatever the process needs before any test runs, e.g. a locale or a log.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // Returns when every selected test passed; otherwise ends the process with 101.
    verdict::run_registered(argc, argv);
}
