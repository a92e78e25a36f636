#pragma once

// A seeded suite shaped like a real project's: mostly tests of a few
// microseconds, some of milliseconds, a few of tens of milliseconds, a few
// that wait, and some that print. Both runners build the same plan from the
// same seed and run the same body for each test; the work is a count of loop
// iterations, so a test that is preempted still does all of it.

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "settings.hpp"
#include "work.hpp"

namespace bench {

enum class MixedKind { micro, milli, long_run, wait };

struct MixedTest {
    std::string module;
    std::string name;
    MixedKind kind = MixedKind::micro;
    // Microseconds of calibrated work, or of sleep for a waiting test.
    std::uint64_t micros = 0;
    // Lines it prints; 0 for most.
    unsigned lines = 0;
};

// A small generator of our own, so that both binaries draw the same numbers
// whatever their standard library.
class SplitMix {
  public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    std::uint64_t between(std::uint64_t low, std::uint64_t high) {
        return low + next() % (high - low + 1);
    }

  private:
    std::uint64_t state_;
};

[[nodiscard]] inline const char* kind_name(MixedKind kind) {
    switch (kind) {
        case MixedKind::micro:
            return "micro";
        case MixedKind::milli:
            return "milli";
        case MixedKind::long_run:
            return "long";
        case MixedKind::wait:
            return "wait";
    }
    return "?";
}

// BENCH_MIXED_TESTS tests (default 2,000) from BENCH_MIXED_SEED (default 25):
// 70 % 2–8 µs of work, 22 % 1–4 ms, 4 % 10–30 ms, 4 % sleep 1–4 ms; 15 % of
// all tests print 2–5 lines. Names sort in plan order.
[[nodiscard]] inline std::vector<MixedTest> mixed_plan() {
    const std::size_t count = static_cast<std::size_t>(setting("BENCH_MIXED_TESTS", 2'000));
    SplitMix random(setting("BENCH_MIXED_SEED", 25));
    std::vector<MixedTest> plan(count);
    for (std::size_t i = 0; i < count; ++i) {
        MixedTest& test = plan[i];
        const std::uint64_t pick = random.next() % 100;
        if (pick < 70) {
            test.kind = MixedKind::micro;
            test.micros = random.between(2, 8);
        } else if (pick < 92) {
            test.kind = MixedKind::milli;
            test.micros = random.between(1'000, 4'000);
        } else if (pick < 96) {
            test.kind = MixedKind::long_run;
            test.micros = random.between(10'000, 30'000);
        } else {
            test.kind = MixedKind::wait;
            test.micros = random.between(1'000, 4'000);
        }
        if (random.next() % 100 < 15) test.lines = static_cast<unsigned>(random.between(2, 5));
        std::string number = std::to_string(i);
        number.insert(0, 5 - std::min<std::size_t>(5, number.size()), '0');
        test.module = "mixed_" + number.substr(0, 3);
        test.name = "case_" + number + "_" + kind_name(test.kind);
    }
    return plan;
}

// Loop iterations per microsecond of work: BENCH_ITERS_PER_MS when given
// (compare.sh calibrates once for every binary), else calibrated here.
[[nodiscard]] inline double iterations_per_us() {
    static const double per_us = [] {
        const std::uint64_t given = setting("BENCH_ITERS_PER_MS", 0);
        return (given != 0 ? static_cast<double>(given) : iterations_per_ms()) / 1000.0;
    }();
    return per_us;
}

// Processor time the bodies spent, summed over every thread.
inline std::atomic<std::uint64_t> body_cpu_ns{0};

// The body of one test. False only if the work loop was optimised away,
// which cannot happen: the callers check it so that it cannot be.
[[nodiscard]] inline bool run_mixed(const MixedTest& test) {
    const std::uint64_t start = thread_cpu_ns();
    bool done = true;
    if (test.kind == MixedKind::wait) {
        std::this_thread::sleep_for(std::chrono::microseconds(test.micros));
    } else {
        const auto iterations =
            static_cast<std::uint64_t>(static_cast<double>(test.micros) * iterations_per_us());
        done = spin(iterations) != 0;
    }
    for (unsigned line = 0; line < test.lines; ++line) {
        std::cout << test.name << ": step " << line << " of " << test.lines
                  << " checked, value=" << test.micros << '\n';
    }
    body_cpu_ns.fetch_add(thread_cpu_ns() - start, std::memory_order_relaxed);
    return done;
}

// BENCH_MIXED_PLAN=1: prints the planned milliseconds of work and of sleep
// and the two bounds for 2 slots, then ends the process. The floor is all
// of it spread evenly; the in-order bound starts the tests in order, each on
// the first slot to come free, as a runner must.
inline void print_plan_if_asked() {
    if (std::getenv("BENCH_MIXED_PLAN") == nullptr) return;
    const std::vector<MixedTest> plan = mixed_plan();
    double work = 0;
    double sleep = 0;
    double slots[2] = {0, 0};
    for (const MixedTest& test : plan) {
        const double ms = static_cast<double>(test.micros) / 1000.0;
        (test.kind == MixedKind::wait ? sleep : work) += ms;
        double& first_free = slots[0] <= slots[1] ? slots[0] : slots[1];
        first_free += ms;
    }
    std::printf("work_ms %.1f sleep_ms %.1f floor_ms %.1f in_order_ms %.1f\n", work, sleep,
                (work + sleep) / 2, std::max(slots[0], slots[1]));
    std::exit(0);
}

// BENCH_REPORT_WORK=1: at exit, the bodies' processor time on standard error.
struct WorkReport {
    ~WorkReport() {
        if (std::getenv("BENCH_REPORT_WORK") == nullptr) return;
        std::fprintf(stderr, "bench-body-cpu-ms %.3f\n",
                     static_cast<double>(body_cpu_ns.load()) / 1e6);
    }
};

}  // namespace bench
