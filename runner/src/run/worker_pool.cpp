#include "run/worker_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "failure/thread_name.hpp"
#include "fatal.hpp"
#include "run/result_channel.hpp"
#include "run/spin_wait.hpp"

namespace verdict {

struct WorkerPool::Shared {
    struct Job {
        std::size_t index;
        TestDescriptor test;
    };

    RunFlags flags;
    std::shared_ptr<ResultChannel> channel;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::atomic<std::size_t> pending{0};
    // At most one idle worker spins for the next job; the others sleep, so
    // idle workers never crowd out the runner and the running tests.
    std::atomic<bool> spinning{false};
    std::size_t idle = 0;
    bool stopping = false;

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            bool expected = false;
            if (jobs.empty() && !stopping && spinning.compare_exchange_strong(expected, true)) {
                lock.unlock();
                static_cast<void>(
                    spin_until([this] { return pending.load(std::memory_order_acquire) > 0; }));
                // Given up before looking under the lock, so a job handed
                // over meanwhile is either seen there or comes with a wake-up.
                spinning.store(false);
                lock.lock();
            }
            wake.wait(lock, [this] { return !jobs.empty() || stopping; });
            --idle;
            if (jobs.empty()) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            pending.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            set_current_thread_name(job.test.name);
            channel->push(job.index, run_test(job.test, flags));
            lock.lock();
        }
    }
};

WorkerPool::WorkerPool(std::size_t max_workers, RunFlags flags,
                       std::shared_ptr<ResultChannel> channel)
    : max_workers_(max_workers), shared_(std::make_shared<Shared>()) {
    shared_->flags = flags;
    shared_->channel = std::move(channel);
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard guard(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void WorkerPool::abandon() {
    for (std::thread& worker : workers_) worker.detach();
    workers_.clear();
}

bool WorkerPool::submit(std::size_t index, const TestDescriptor& test) {
    bool needs_worker = false;
    std::size_t waiting = 0;
    {
        const std::lock_guard guard(shared_->mutex);
        shared_->jobs.push_back({index, test});
        waiting = shared_->pending.fetch_add(1, std::memory_order_release) + 1;
        needs_worker = shared_->idle < shared_->jobs.size() && workers_.size() < max_workers_;
    }
    if (needs_worker) {
        try {
            workers_.emplace_back([shared = shared_] { shared->work(); });
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::resource_unavailable_try_again) {
                throw FatalError{"failed to spawn thread to run test: " +
                                 std::string(error.what())};
            }
            if (workers_.empty()) {
                // Nobody will take the job: the caller runs it instead.
                const std::lock_guard guard(shared_->mutex);
                shared_->jobs.pop_back();
                shared_->pending.fetch_sub(1, std::memory_order_relaxed);
                return false;
            }
        }
    }
    // A spinning worker takes a lone job without being woken; any more need
    // a sleeping worker.
    if (waiting > 1 || !shared_->spinning.load()) shared_->wake.notify_one();
    return true;
}

}  // namespace verdict
