#include <algorithm>

#include "verdict/bench.hpp"

namespace verdict {

void Bencher::record(std::vector<std::uint64_t>& samples, std::uint64_t batch) {
    std::uint64_t total = 0;
    for (auto& sample : samples) {
        total += sample;
        sample /= batch;
    }
    std::sort(samples.begin(), samples.end());
    summary_.median_ns = samples[samples.size() / 2];
    summary_.deviation_ns = samples.back() - samples.front();
    summary_.total_ns = total;
}

}  // namespace verdict
