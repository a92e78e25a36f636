#pragma once

#include <chrono>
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
        using Clock = std::chrono::steady_clock;
        std::uint64_t batch = 1;
        // Grow the batch until one sample takes about a millisecond.
        for (;;) {
            const auto start = Clock::now();
            for (std::uint64_t i = 0; i < batch; ++i) body();
            const auto elapsed = Clock::now() - start;
            if (elapsed >= std::chrono::milliseconds(1) || batch >= (std::uint64_t{1} << 30)) break;
            batch *= 2;
        }
        std::vector<std::uint64_t> samples;
        for (int s = 0; s < sample_count; ++s) {
            const auto start = Clock::now();
            for (std::uint64_t i = 0; i < batch; ++i) body();
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
            samples.push_back(static_cast<std::uint64_t>(elapsed.count()));
        }
        record(samples, batch);
    }

    [[nodiscard]] const BenchSummary& summary() const { return summary_; }

  private:
    static constexpr int sample_count = 20;
    void record(std::vector<std::uint64_t>& samples, std::uint64_t batch);
    Mode mode_;
    BenchSummary summary_;
};

}  // namespace verdict
