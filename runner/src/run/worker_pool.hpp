#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "run/test_thread.hpp"
#include "verdict/descriptor.hpp"

namespace verdict {

class ResultChannel;

// Runs tests on up to `max_workers` threads. A worker takes one test at a
// time and carries the test's name while it runs it, so every running test
// has a thread of its own; workers are reused because starting a thread costs
// more than most tests. Only the main thread calls the pool.
class WorkerPool {
  public:
    WorkerPool(std::size_t max_workers, RunFlags flags, std::shared_ptr<ResultChannel> channel);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands the test, which outlives the pool, to a worker. False when no worker could be started
    // because the system is short of threads for now; throws FatalError when
    // it refused for another reason.
    [[nodiscard]] bool submit(std::size_t index, const TestDescriptor& test);

    // The result of test `index` was read: its worker is free for the next.
    void finished(std::size_t index);

    // How long the runner may wait awake for the next result before it sleeps.
    [[nodiscard]] std::chrono::nanoseconds result_spin() const;

    // Leaves the workers to finish on their own; their results go unread.
    void abandon();

  private:
    struct Shared;
    struct Worker;

    void hand(Worker& worker, std::size_t index, const TestDescriptor& test);
    [[nodiscard]] bool start_worker(std::size_t index, const TestDescriptor& test);
    void retire(Worker& worker);
    void keep_runner_alone();

    std::size_t max_workers_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::shared_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
    std::vector<Worker*> idle_;
    std::vector<std::pair<std::size_t, Worker*>> busy_;
    // Tests waiting for a worker, when no more threads could be started.
    std::deque<std::pair<std::size_t, const TestDescriptor*>> waiting_;
    // How often the runner, waiting awake, checks how often it was preempted.
    static constexpr std::size_t preemption_check = 256;
    std::size_t results_ = 0;
    long runner_preempted_ = 0;
};

}  // namespace verdict
