#pragma once

#include "events/run_events.hpp"
#include "events/test_result.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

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

    virtual void run_start(const RunStart& /*start*/) {}
    virtual void test_start(const TestDescriptor& /*test*/) {}
    // The test has run for slow_test_warning_delay and goes on running.
    virtual void timeout(const TestDescriptor& /*test*/) {}
    virtual void test_result(const TestResult& /*result*/) {}
    virtual void run_end(const RunSummary& /*summary*/) {}

    virtual void list_start() {}
    virtual void list_test(const TestDescriptor& /*test*/, ListedKind /*kind*/) {}
    virtual void list_end(const ListingCounts& /*counts*/) {}

  protected:
    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
};

}  // namespace verdict
