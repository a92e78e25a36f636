// What the runner captures: the C++ streams of the test's own thread.

#include <cstdio>
#include <iostream>

#include "verdict/test.hpp"

VERDICT_TEST(writes_to_the_streams) {
    std::cout << "captured: shown only if the test fails, or with --show-output\n";
    std::cerr << "captured too\n";
    // C stdio and raw writes bypass the streams: they reach the terminal at
    // once, between the report's lines.
    std::printf("not captured\n");
}
