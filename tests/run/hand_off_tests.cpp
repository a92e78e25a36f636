// The worker pool: each worker reports its own results and takes the next
// test itself, so the main thread sleeps through a run of short tests; the
// steps of the run never overlap; a stop, an error or a due warning reaches
// the main thread.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run/parker.hpp"
#include "run/worker_pool.hpp"
#include "test_descriptors.hpp"

namespace verdict {
namespace {

using namespace std::chrono_literals;
using test_support::named;

BodyResult passes() {
    return BodyResult::success();
}

BodyResult sleeps() {
    std::this_thread::sleep_for(50ms);
    return BodyResult::success();
}

// A run of `count` tests that notes what the pool asked of it.
class CountingSteps final : public RunSteps {
  public:
    CountingSteps(std::size_t count, TestFn body)
        : test_(std::make_shared<const TestDescriptor>(named("pool_test", body))), count_(count) {}

    std::optional<Job> next() override {
        const Inside inside(*this);
        if (started == count_) return std::nullopt;
        return Job{started++, test_.get()};
    }
    bool record(std::size_t index, TestResult) override {
        const Inside inside(*this);
        recorded.push_back(index);
        return index != stop_at;
    }
    std::optional<Clock::time_point> next_warning() const override { return warning; }
    void warn_overdue() override {
        const Inside inside(*this);
        ++warnings;
        warning.reset();
    }

    // What the jobs point at, for the pool to keep while workers may read it.
    [[nodiscard]] std::shared_ptr<const void> descriptors() const { return test_; }

    std::size_t started = 0;
    std::vector<std::size_t> recorded;
    std::size_t stop_at = static_cast<std::size_t>(-1);
    std::optional<Clock::time_point> warning;
    int warnings = 0;
    bool overlapped = false;

  private:
    // Notes when two steps run at once, which the pool's lock must prevent.
    struct Inside {
        explicit Inside(CountingSteps& owner) : steps(owner) {
            if (steps.busy_.exchange(true)) steps.overlapped = true;
        }
        ~Inside() { steps.busy_.store(false); }
        CountingSteps& steps;
    };

    std::shared_ptr<const TestDescriptor> test_;
    std::size_t count_;
    std::atomic<bool> busy_{false};
};

// Processor time of the calling thread or of the whole process (`clock`),
// and the voluntary context switches of the calling thread.
struct Usage {
    double seconds = 0;
    long sleeps = 0;
};

Usage usage_of(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9,
            usage.ru_nvcsw};
}

TEST(WorkerPool, WorkersRecordEveryResultWhileTheMainThreadSleepsThroughTheRun) {
    for (const std::size_t threads : {1U, 2U, 4U}) {
        CountingSteps steps(20'000, &passes);
        const Usage main_before = usage_of(CLOCK_THREAD_CPUTIME_ID);
        const Usage process_before = usage_of(CLOCK_PROCESS_CPUTIME_ID);
#if defined(__SANITIZE_THREAD__)
        const auto started = std::chrono::steady_clock::now();
#endif
        {
            WorkerPool pool({}, steps, steps.descriptors());
            EXPECT_TRUE(pool.run(threads));
        }
        const Usage main_after = usage_of(CLOCK_THREAD_CPUTIME_ID);
        const Usage process_after = usage_of(CLOCK_PROCESS_CPUTIME_ID);
        // A hand-off through the main thread would have it wake, or spin,
        // and record a result, once per test. Under the thread sanitizer it
        // also looks up every 50 ms.
        long wake_ups = 50;
#if defined(__SANITIZE_THREAD__)
        wake_ups += (std::chrono::steady_clock::now() - started) / 50ms;
#endif
        EXPECT_LT(main_after.sleeps - main_before.sleeps, wake_ups) << threads << " threads";
        EXPECT_LT(main_after.seconds - main_before.seconds,
                  (process_after.seconds - process_before.seconds) / 10)
            << threads << " threads";
        ASSERT_EQ(steps.recorded.size(), 20'000U) << threads << " threads";
        EXPECT_FALSE(steps.overlapped);
        std::vector<bool> seen(20'000);
        for (const std::size_t index : steps.recorded) seen[index] = true;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 20'000);
        if (threads == 1) {
            for (std::size_t i = 0; i < steps.recorded.size(); ++i) ASSERT_EQ(steps.recorded[i], i);
        }
    }
}

TEST(WorkerPool, AResultThatStopsTheRunStartsNoFurtherTest) {
    CountingSteps steps(100, &passes);
    steps.stop_at = 5;
    WorkerPool pool({}, steps, steps.descriptors());
    EXPECT_FALSE(pool.run(1));
    pool.abandon();
    EXPECT_EQ(steps.started, 6U);
    EXPECT_EQ(steps.recorded.back(), 5U);
}

TEST(WorkerPool, WhatAStepThrowsOnAWorkerIsRethrownOnTheMainThread) {
    class Throwing final : public RunSteps {
      public:
        std::optional<Job> next() override {
            if (started++ == 3) return std::nullopt;
            return Job{started, &test};
        }
        bool record(std::size_t, TestResult) override { throw std::runtime_error("write failed"); }
        std::optional<Clock::time_point> next_warning() const override { return std::nullopt; }
        void warn_overdue() override {}
        std::size_t started = 0;
        const TestDescriptor test = named("pool_test", &passes);
    } steps;
    // The pool joins its workers before `steps` goes.
    WorkerPool pool({}, steps, nullptr);
    EXPECT_THROW(static_cast<void>(pool.run(2)), std::runtime_error);
}

TEST(WorkerPool, TheMainThreadWarnsWhenAWarningFallsDueWhileTestsRun) {
    CountingSteps steps(2, &sleeps);
    steps.warning = RunSteps::Clock::now() + 10ms;
    WorkerPool pool({}, steps, steps.descriptors());
    EXPECT_TRUE(pool.run(2));
    EXPECT_EQ(steps.warnings, 1);
    EXPECT_FALSE(steps.overlapped);
}

// Each of the first `threads - 1` tests waits until the last has started:
// the run ends only if a test that runs long lets idle workers take the
// tests after it.
TEST(WorkerPool, TestsThatWaitOnLaterOnesBringInEveryWorker) {
    for (const std::size_t threads : {2U, 4U}) {
        static std::atomic<bool> last_started;
        last_started = false;
        class Waiting final : public RunSteps {
          public:
            explicit Waiting(std::size_t count) : count_(count) {}
            std::optional<Job> next() override {
                if (started_ == count_) return std::nullopt;
                ++started_;
                return Job{started_ - 1, started_ == count_ ? &last_ : &waits_};
            }
            bool record(std::size_t, TestResult) override { return true; }
            std::optional<Clock::time_point> next_warning() const override { return std::nullopt; }
            void warn_overdue() override {}

          private:
            std::size_t count_;
            std::size_t started_ = 0;
            const TestDescriptor waits_ = named("waits", [] {
                while (!last_started.load()) std::this_thread::sleep_for(100us);
                return BodyResult::success();
            });
            const TestDescriptor last_ = named("last", [] {
                last_started.store(true);
                return BodyResult::success();
            });
        } steps(threads);
        WorkerPool pool({}, steps, nullptr);
        EXPECT_TRUE(pool.run(threads)) << threads << " threads";
    }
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

}  // namespace
}  // namespace verdict
