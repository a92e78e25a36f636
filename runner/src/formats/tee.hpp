#pragma once

#include <memory>

#include "events/events.hpp"

namespace verdict {

// Hands every event to two formats, the first one first: the console's
// report and a copy of the run in another format or the log file elsewhere.
// A second format that takes output gets results of its own to take it from.
class TeeFormatter final : public Formatter {
  public:
    TeeFormatter(std::unique_ptr<Formatter> first, std::unique_ptr<Formatter> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    void run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_start(const TestDescriptor& test) override;
    void timeout(const TestDescriptor& test) override;
    void test_result(TestResult& result, const RunState& state) override;
    void run_end(const RunState& state) override;
    [[nodiscard]] bool shows_captured_output() const override {
        return first_->shows_captured_output() || second_->shows_captured_output();
    }
    [[nodiscard]] bool takes_output() const override {
        return first_->takes_output() || second_->takes_output();
    }

    void list_start() override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;
    void list_end(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;

  private:
    std::unique_ptr<Formatter> first_;
    std::unique_ptr<Formatter> second_;
};

}  // namespace verdict
