#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "events/run_summary.hpp"
#include "events/test_result.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

enum class ListedKind { Test, Benchmark };

// How long a test runs before the `timeout` event warns that it is slow.
inline constexpr std::chrono::seconds slow_test_warning_delay{60};

// Hears a run or a listing. The run fires these events in order, one at a
// time, and never learns who listens: every argument is a value the listener
// only reads, and what a listener needs of the run (whether it keeps output,
// say) it knows from when it was built. Every hook does nothing, so a
// listener overrides only the events it reacts to.
class Listener {
  public:
    virtual ~Listener() = default;

    virtual void run_start(std::size_t /*test_count*/,
                           std::optional<std::uint64_t> /*shuffle_seed*/) {}
    virtual void test_start(const TestDescriptor& /*test*/) {}
    // The test has run for slow_test_warning_delay and goes on running.
    virtual void timeout(const TestDescriptor& /*test*/) {}
    virtual void test_result(const TestResult& /*result*/) {}
    virtual void run_end(const RunSummary& /*summary*/) {}

    virtual void list_start() {}
    virtual void list_test(const TestDescriptor& /*test*/, ListedKind /*kind*/) {}
    virtual void list_end(std::size_t /*tests*/, std::size_t /*benchmarks*/,
                          std::size_t /*ignored*/) {}

  protected:
    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
};

}  // namespace verdict
