// A small suite for the build-engine protocol tests: seven tests in a known
// order, one ignored and one expected to fail. Two settings make tests
// misbehave: SHARD_SUITE_FAIL fails foxtrot, SHARD_SUITE_EXIT ends the
// process from inside golf as if the test called exit().

#include <array>
#include <cstdlib>
#include <iostream>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(alpha) {}

VERDICT_TEST(bravo) {
    std::cout << "bravo ran\n";
}

VERDICT_TEST(charlie) {}

VERDICT_TEST(delta, verdict::ignore("not in this suite")) {}

VERDICT_TEST(echo, verdict::should_panic("expected")) {
    VERDICT_FAIL("an expected failure");
}

VERDICT_TEST(foxtrot) {
    std::cout << "<cargo & co> ]]> shipped\n";
    if (std::getenv("SHARD_SUITE_FAIL") != nullptr) VERDICT_FAIL("asked to fail");
}

VERDICT_TEST(golf) {
    if (std::getenv("SHARD_SUITE_EXIT") != nullptr) std::_Exit(0);
}

int main(int argc, char** argv) {
    static constexpr std::array tests{
        &alpha_test, &bravo_test, &charlie_test, &delta_test, &echo_test, &foxtrot_test, &golf_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
