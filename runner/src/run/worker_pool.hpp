#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "run/test_thread.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

class ResultChannel;

// Runs tests on up to `max_workers` threads. A worker takes one test at a
// time and carries the test's name while it runs it, so every running test
// has a thread of its own; workers are reused because starting a thread costs
// more than most tests.
class WorkerPool {
  public:
    WorkerPool(std::size_t max_workers, RunFlags flags, std::shared_ptr<ResultChannel> channel);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands the test to a worker. False when no worker could be started
    // because the system is short of threads for now; throws FatalError when
    // it refused for another reason.
    [[nodiscard]] bool submit(std::size_t index, const TestDescriptor& test);

    // Leaves the workers to finish on their own; their results go unread.
    void abandon();

  private:
    struct Shared;

    std::size_t max_workers_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace verdict
