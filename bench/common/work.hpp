#pragma once

// CPU work of a fixed length for the timed suites: a busy loop whose
// iteration count is calibrated once per process, or handed in so that the
// runner and its twin do exactly the same work.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "settings.hpp"

namespace bench {

// A dependent chain the compiler cannot shorten; never returns 0.
[[nodiscard]] inline std::uint64_t spin(std::uint64_t iterations) {
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t i = 0; i < iterations; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

[[nodiscard]] inline std::uint64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// Iterations per millisecond of this thread's CPU time (so that time spent
// preempted by other processes does not count), best of a few tries.
[[nodiscard]] inline double iterations_per_ms() {
    std::uint64_t iterations = 1 << 16;
    double best = 0;
    for (int tries = 0; tries < 5;) {
        const std::uint64_t start = thread_cpu_ns();
        if (spin(iterations) == 0) std::abort();
        const std::uint64_t spent = thread_cpu_ns() - start;
        if (spent < 20'000'000) {
            iterations *= 2;
            continue;
        }
        best = std::max(best, static_cast<double>(iterations) * 1e6 / static_cast<double>(spent));
        ++tries;
    }
    return best;
}

// BENCH_WORK_ITERS when given, else BENCH_WORK_MS (default 20) calibrated here.
[[nodiscard]] inline std::uint64_t work_iterations() {
    if (const std::uint64_t given = setting("BENCH_WORK_ITERS", 0); given != 0) return given;
    const double per_ms = iterations_per_ms();
    return static_cast<std::uint64_t>(per_ms * static_cast<double>(setting("BENCH_WORK_MS", 20)));
}

// The iteration count for one test's work, fixed for the whole process.
[[nodiscard]] inline std::uint64_t test_work() {
    static const std::uint64_t iterations = work_iterations();
    return iterations;
}

// With BENCH_CALIBRATE set, prints the iteration count and ends the process,
// so a script can hand the same count to every suite.
inline void calibrate_if_asked() {
    if (std::getenv("BENCH_CALIBRATE") == nullptr) return;
    std::printf("%llu\n", static_cast<unsigned long long>(test_work()));
    std::exit(0);
}

}  // namespace bench
