// A verdict::thread whose function takes a stop token is asked to stop, as a
// std::jthread is, on every standard library the runner builds with.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "verdict/thread.hpp"

namespace {

// Spins until its token asks it to stop, then says so.
void until_stopped(verdict::stop_token token, std::atomic<bool>* stopped) {
    while (!token.stop_requested()) {
        std::this_thread::yield();
    }
    stopped->store(true);
}

TEST(ThreadStop, EndOfScopeAsksTheFunctionToStopAndWaitsForIt) {
    std::atomic<bool> stopped{false};
    { const verdict::thread worker(until_stopped, &stopped); }
    EXPECT_TRUE(stopped.load());
}

TEST(ThreadStop, OnlyTheFirstRequestMakesTheStop) {
    std::atomic<bool> stopped{false};
    verdict::thread worker(until_stopped, &stopped);
    const verdict::stop_token token = worker.get_stop_token();
    EXPECT_TRUE(token.stop_possible());
    EXPECT_FALSE(token.stop_requested());

    verdict::stop_source source = worker.get_stop_source();
    EXPECT_TRUE(source.request_stop());
    EXPECT_FALSE(worker.request_stop());
    worker.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_TRUE(token.stop_requested());
    EXPECT_FALSE(worker.joinable());
}

TEST(ThreadStop, AssignmentStopsAndJoinsTheThreadItReplaces) {
    std::atomic<bool> first{false};
    std::atomic<bool> second{false};
    verdict::thread worker(until_stopped, &first);
    worker = verdict::thread(until_stopped, &second);
    EXPECT_TRUE(first.load());
    EXPECT_FALSE(second.load());
    EXPECT_TRUE(worker.joinable());
    worker.request_stop();
    worker.join();
    EXPECT_TRUE(second.load());
}

TEST(ThreadStop, AFunctionWithoutATokenGetsOnlyItsArguments) {
    int seen = 0;
    {
        const verdict::thread worker([&seen](int value) { seen = value; }, 7);
    }
    EXPECT_EQ(seen, 7);
}

}  // namespace
