// The hand-off between the runner and its workers: when a waiter spins, and
// that a result or a job reaches a waiter whether it spins or sleeps.

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "run/core_sharing.hpp"
#include "run/parker.hpp"
#include "run/result_channel.hpp"

namespace verdict {
namespace {

using namespace std::chrono_literals;

// Each step: whether the gate lets the wait spin, then (when it did) whether
// the spin was answered in time. `.` a closed gate, `+` answered, `-` missed.
std::string drive(SpinGate& gate, std::string_view answers) {
    std::string trace;
    for (const char answer : answers) {
        if (!gate.open()) {
            trace += '.';
            continue;
        }
        gate.answered(answer == '+');
        trace += answer;
    }
    return trace;
}

TEST(SpinGate, EachMissedSpinClosesItForTwiceAsManyWaitsAndAnAnswerResetsThat) {
    struct Case {
        const char* answers;
        const char* trace;
    };
    const Case cases[] = {
        {"++++", "++++"},
        {"-+++", "-.++"},
        {"-+-+++++", "-.-..+++"},
        {"-+-++-++++++", "-.-..-....++"},
        // An answer after misses starts again from one closed wait.
        {"-+-+++-++", "-.-..+-.+"},
    };
    for (const Case& c : cases) {
        SpinGate gate;
        EXPECT_EQ(drive(gate, c.answers), c.trace) << c.answers;
    }
}

TEST(SpinGate, TheBackoffStopsGrowingAtOneThousandAndTwentyFourWaits) {
    SpinGate gate;
    for (int miss = 0; miss < 20; ++miss) {
        while (!gate.open()) {
        }
        gate.answered(false);
    }
    int closed = 0;
    while (!gate.open()) ++closed;
    EXPECT_EQ(closed, 1024);
}

TEST(SpinGate, SpinAsksNothingWhileClosedAndReopensOnceAnswered) {
    SpinGate gate;
    int asked = 0;
    const auto never = [&] {
        ++asked;
        return false;
    };
    const auto at_once = [&] {
        ++asked;
        return true;
    };
    EXPECT_FALSE(gate.spin(never, 1us));  // missed: closed for the next wait
    const int asked_while_open = asked;
    EXPECT_GT(asked_while_open, 0);
    EXPECT_FALSE(gate.spin(at_once, 1us));
    EXPECT_EQ(asked, asked_while_open);
    EXPECT_TRUE(gate.spin(at_once, 1us));
    EXPECT_TRUE(gate.spin(at_once, 1us));
}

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

TEST(ResultChannel, APopThatSpinsOrSleepsGetsEveryResultInOrder) {
    ResultChannel channel;
    constexpr std::size_t count = 200;
    std::thread producer([&] {
        for (std::size_t i = 0; i < count; ++i) {
            // Some results come while the reader spins, some after it sleeps.
            if (i % 50 == 0) std::this_thread::sleep_for(2ms);
            channel.push(i, TestResult{});
        }
    });
    for (std::size_t i = 0; i < count; ++i) {
        auto item = channel.pop(std::nullopt, i % 2 == 0 ? 30us : 0us);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->first, i);
    }
    producer.join();
    EXPECT_FALSE(channel.pop(std::chrono::steady_clock::now(), 30us).has_value());
}

// A worker that leaves the runner's processor must not stay confined: the test
// it runs, and the threads that test starts, get every processor back.
TEST(CoreSharing, LeavingAProcessorGivesEveryProcessorBackAndNeedsAnother) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    CoreSharing sharing;
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "needs two processors";
    ASSERT_TRUE(sharing.leave(CoreSharing::current_cpu()));
    cpu_set_t after;
    ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));

    // A thread allowed one processor has nowhere to go, and stays allowed it.
    std::thread confined([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<std::size_t>(CoreSharing::current_cpu()), &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        CoreSharing alone;
        EXPECT_FALSE(alone.leave(CoreSharing::current_cpu()));
        cpu_set_t mask;
        ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
        EXPECT_TRUE(CPU_EQUAL(&one, &mask));
    });
    confined.join();
}

}  // namespace
}  // namespace verdict
