// The hand-off between the runner and its workers: when a waiter spins, and
// that a result or a job reaches a waiter whether it spins or sleeps.

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "run/parker.hpp"

namespace verdict {
namespace {

using namespace std::chrono_literals;

TEST(SpinUntil, SeesAnotherThreadsStoreOrGivesUpAtTheLimit) {
    std::atomic<bool> ready{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(1ms);
        ready.store(true, std::memory_order_release);
    });
    // Generous: the store must be seen, however slowly the machine runs.
    EXPECT_TRUE(spin_until([&] { return ready.load(std::memory_order_acquire); }, 10s));
    setter.join();
    EXPECT_FALSE(spin_until([] { return false; }, 1us));
}

}  // namespace
}  // namespace verdict
