// A check that fails on a thread which works for no test: a plain std::thread.

#include <thread>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(fails_on_a_plain_thread) {
    std::thread worker([] { VERDICT_CHECK_EQ(1, 2, "on a plain thread"); });  // @stray
    worker.join();
}

VERDICT_TEST(passes_after_it) {}

int main(int argc, char** argv) {
    static constexpr std::array tests{&fails_on_a_plain_thread_test, &passes_after_it_test};
    verdict::test_main_static(argc, argv, tests);
}
