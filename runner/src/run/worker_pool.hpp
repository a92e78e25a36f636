#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "run/test_thread.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

// A test to run: its place in the run and its descriptor. The descriptor is
// the run's own, which the results name; the pool keeps what holds it alive
// for as long as a worker may read it.
struct Job {
    std::size_t index = 0;
    const TestDescriptor* test = nullptr;
    // Hears of every write into the test's captured output; it outlives the test.
    CaptureSpill* spill = nullptr;
};

// What the run does between two tests. The pool calls it under one lock,
// from whichever thread is there: a worker that just finished a test, or
// the main thread for the warnings.
class RunSteps {
  public:
    using Clock = std::chrono::steady_clock;

    // The next test to run, its start already reported; nothing when none is left.
    [[nodiscard]] virtual std::optional<Job> next() = 0;
    // Reports and records a result; false when the run must stop.
    virtual bool record(std::size_t index, TestResult result) = 0;
    // When warn_overdue() is next due, if ever: no later than the warning of
    // a test that starts after the call, as no one wakes the main thread
    // when a test starts.
    [[nodiscard]] virtual std::optional<Clock::time_point> next_warning() const = 0;
    virtual void warn_overdue() = 0;

  protected:
    RunSteps() = default;
    ~RunSteps() = default;
    RunSteps(const RunSteps&) = default;
    RunSteps& operator=(const RunSteps&) = default;
};

// Runs tests on up to `threads` worker threads. A worker that finishes a
// test reports it and takes the next one itself: a result never waits for
// another thread to carry it, and the main thread sleeps until the range is
// done. Tests that take a few microseconds run on one worker at a time, since
// passing the run's state between processors would cost more than they do;
// the others join once a test runs long, or while tests are long enough to
// share. Workers are reused because starting a thread costs more than most
// tests; each running test still has a thread of its own, named after it.
class WorkerPool {
  public:
    // `descriptors` holds what the jobs point at: abandoned workers keep it
    // alive while their tests still run.
    WorkerPool(RunFlags flags, RunSteps& steps, std::shared_ptr<const void> descriptors);
    // Joins the workers once their tests end; none takes another.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs tests until none is left (true) or a result stopped the run
    // (false). Rethrows what a step threw on a worker; throws FatalError when
    // no thread could be started for a reason other than a passing shortage.
    bool run(std::size_t threads);

    // Leaves the workers to finish on their own; their results go unread.
    void abandon();

  private:
    struct Shared;

    void start_workers(std::size_t threads);

    std::shared_ptr<Shared> shared_;
};

}  // namespace verdict
