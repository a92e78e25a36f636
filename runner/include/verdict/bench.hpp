#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <cstdint>
#include <vector>

namespace verdict {

// What a benchmark measured, per iteration.
struct BenchSummary {
    std::uint64_t median_ns = 0;
    std::uint64_t deviation_ns = 0;
    std::uint64_t total_ns = 0;
};

// Handed to a benchmark; `iter` times the code under measurement.
class Bencher {
  public:
    enum class Mode { Measure, Once };

    explicit Bencher(Mode mode = Mode::Measure) : mode_(mode) {}

    template <class F>
    void iter(F&& body) {
        // A benchmark run as a plain test only has to work, not to be timed.
        if (mode_ == Mode::Once) {
            body();
            return;
        }
        std::uint64_t batch = 1;
        // Grow the batch until one sample takes about a millisecond.
        for (;;) {
            const std::uint64_t start = now_ns();
            for (std::uint64_t i = 0; i < batch; ++i) body();
            const std::uint64_t elapsed = now_ns() - start;
            if (elapsed >= 1'000'000 || batch >= (std::uint64_t{1} << 30)) break;
            batch *= 2;
        }
        std::vector<std::uint64_t> samples;
        for (int s = 0; s < sample_count; ++s) {
            const std::uint64_t start = now_ns();
            for (std::uint64_t i = 0; i < batch; ++i) body();
            samples.push_back(now_ns() - start);
        }
        record(samples, batch);
    }

    [[nodiscard]] const BenchSummary& summary() const { return summary_; }

  private:
    static constexpr int sample_count = 20;
    // The monotonic clock in nanoseconds; out of line, so that declaring tests
    // does not compile <chrono>.
    [[nodiscard]] static std::uint64_t now_ns();
    void record(std::vector<std::uint64_t>& samples, std::uint64_t batch);
    Mode mode_;
    BenchSummary summary_;
};

}  // namespace verdict

#endif  // VERDICT_CXX20
