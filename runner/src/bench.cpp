/*
 * Reads a monotonic clock in nanoseconds and condenses batch timings into per-iteration median,
 * spread and total time.
 */
#include <algorithm>
#include <chrono>

#include "verdict/bench.hpp"

namespace verdict {

std::uint64_t Bencher::now_ns() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

void Bencher::record(std::vector<std::uint64_t>& samples, std::uint64_t batch) {
    std::uint64_t total = 0;
    for (auto& sample : samples) {
        // Summed before the division, so the total covers whole batches.
        total += sample;
        sample /= batch;
    }
    std::sort(samples.begin(), samples.end());
    // Needs at least one sample; of four, takes the third smallest.
    summary_.median_ns = samples[samples.size() / 2];
    summary_.deviation_ns = samples.back() - samples.front();
    summary_.total_ns = total;
}

}  // namespace verdict
