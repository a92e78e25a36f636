// What the runner's fault handling asks of the system: every thread the
// process starts gets a fault stack and knows where its own stack ends, and
// a backtrace starts at the function that asked for it.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "failure/running_tests.hpp"
#include "platform/backtrace.hpp"
#include "platform/thread_start.hpp"

namespace {

struct ThreadView {
    bool fault_stack = false;
    std::size_t fault_stack_size = 0;
    bool local_below_stack = true;
    bool just_below_stack = false;
};

ThreadView look_from_this_thread() {
    ThreadView view;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        view.fault_stack = true;
        view.fault_stack_size = current.ss_size;
    }
    const int local = 0;
    view.local_below_stack = verdict::below_own_stack(&local);
    if (const auto* low = static_cast<const std::byte*>(verdict::platform::current_stack_low())) {
        view.just_below_stack = verdict::below_own_stack(low - 64);
    }
    return view;
}

// A plain std::thread, started by no part of the runner: only the start
// hook prepares it.
TEST(ThreadStart, EveryThreadGetsAFaultStackAndItsBounds) {
    // As a test program would, the process holds the runner's thread table.
    verdict::prepare_thread_for_signals();
    ThreadView view;
    std::thread([&view] { view = look_from_this_thread(); }).join();
    EXPECT_TRUE(view.fault_stack);
    EXPECT_GE(view.fault_stack_size, std::size_t{64 * 1024});
    EXPECT_FALSE(view.local_below_stack);
    EXPECT_TRUE(view.just_below_stack);
}

[[gnu::noinline]] std::vector<verdict::platform::StackFrame> stack_from_a_named_function() {
    auto frames = verdict::platform::current_stack(8);
    // Keeps the call from becoming a jump, which would leave this frame out.
    asm volatile("" ::: "memory");
    return frames;
}

TEST(CurrentStack, StartsAtItsCaller) {
    const std::vector<verdict::platform::StackFrame> frames = stack_from_a_named_function();
    ASSERT_FALSE(frames.empty());
    if (frames.front().function.empty()) GTEST_SKIP() << "libdw could not be loaded";
    EXPECT_NE(frames.front().function.find("stack_from_a_named_function"), std::string::npos)
        << frames.front().function;
    EXPECT_NE(frames.front().address, nullptr);
}

}  // namespace
