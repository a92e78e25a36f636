#include "run/worker_pool.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include "failure/thread_name.hpp"
#include "fatal.hpp"
#include "run/core_sharing.hpp"
#include "run/parker.hpp"
#include "run/result_channel.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

// A test shorter than this costs less than the wake-up of a processor that
// sleeps, so after it the worker and the runner wait awake for each other, or
// (more workers than processors) meet on one processor. A longer one gains
// more from a processor of its own.
constexpr auto short_test = std::chrono::microseconds(50);

// How long a thread with a processor of its own waits awake for the other
// side after a short test: longer than the runner takes to report a result
// and hand the next test, far shorter than a time slice.
constexpr auto spin_limit = std::chrono::microseconds(30);

// How often the calling thread was preempted so far.
long runner_preemptions() {
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
}

pid_t current_tid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

}  // namespace

struct WorkerPool::Shared {
    RunFlags flags;
    std::shared_ptr<ResultChannel> channel;
    CoreSharing sharing;
    // Every worker can have a processor of its own: after a short test the
    // worker and the runner wait awake for each other for a moment rather
    // than sleep and meet on one processor (SpinGate stops it when other
    // processes take the processors).
    bool spin = false;
    // The processor the runner handed the last test from.
    std::atomic<int> runner_cpu{-1};
    std::atomic<bool> last_short{false};
    pid_t main_tid = current_tid();
    // The processor the runner is kept on, or -1.
    std::atomic<int> main_cpu{-1};
};

struct WorkerPool::Worker {
    Parker parker;
    std::atomic<bool> has_job{false};
    std::atomic<bool> stop{false};
    // Kept on the runner's processor for the hand-off; released before the body.
    std::atomic<bool> pinned{false};
    std::atomic<pid_t> tid{0};
    std::atomic<bool> last_short{false};
    // Its thread ended with its test (see run_test); set before the result goes out.
    std::atomic<bool> given_up{false};
    SpinGate spin_gate;
    // The job, written by the runner before has_job.
    std::size_t index = 0;
    const TestDescriptor* test = nullptr;

    void run(Shared& shared) {
        tid.store(current_tid(), std::memory_order_relaxed);
        bool spin = false;
        for (;;) {
            while (!has_job.load(std::memory_order_acquire)) {
                if (stop.load(std::memory_order_acquire)) return;
                if (spin && spin_gate.spin(
                                [this] {
                                    return has_job.load(std::memory_order_acquire) ||
                                           stop.load(std::memory_order_acquire);
                                },
                                spin_limit)) {
                    continue;
                }
                spin = false;
                parker.park();
            }
            has_job.store(false, std::memory_order_relaxed);
            if (pinned.exchange(false, std::memory_order_relaxed)) shared.sharing.release(0);
            if (shared.spin && shared.last_short.load(std::memory_order_relaxed)) {
                keep_apart(shared);
            }
            // Read now: once the result is out, the runner may hand the next job.
            const std::size_t job_index = index;
            const TestDescriptor& job = *test;
            set_current_thread_name(job.name);
            const auto start = Clock::now();
            GivenUp given_up_result{*this, *shared.channel, job_index};
            TestResult result = run_test(job, shared.flags, &given_up_result);
            const bool short_run = Clock::now() - start < short_test;
            last_short.store(short_run, std::memory_order_relaxed);
            shared.last_short.store(short_run, std::memory_order_relaxed);
            spin = shared.spin && short_run;
            keep_runner_near(shared, short_run);
            shared.channel->push(job_index, std::move(result));
        }
    }

    // The result of a test whose thread was given up: the worker is gone.
    struct GivenUp final : ResultSink {
        GivenUp(Worker& worker, ResultChannel& channel, std::size_t index)
            : worker(worker), channel(channel), index(index) {}
        void deliver(TestResult result) noexcept override {
            worker.given_up.store(true, std::memory_order_release);
            channel.push(index, std::move(result));
        }
        Worker& worker;
        ResultChannel& channel;
        std::size_t index;
    };

    // After a short test the runner waits awake for the next result on its
    // own processor, and every result goes through it: a worker woken onto
    // that processor would wait behind it, and the two would go on sharing it
    // until the scheduler moved one. Workers share the other processors
    // instead, even when there are as many workers as processors.
    static void keep_apart(Shared& shared) {
        const int cpu = CoreSharing::current_cpu();
        if (cpu == shared.runner_cpu.load(std::memory_order_relaxed)) shared.sharing.leave(cpu);
    }

    // Before waking the runner: after a short test, have it wake on this
    // processor; after a long one, let it go anywhere.
    static void keep_runner_near(Shared& shared, bool short_run) {
        if (!shared.sharing.enabled() || shared.spin) return;
        const int held = shared.main_cpu.load(std::memory_order_relaxed);
        if (!short_run) {
            if (held != -1) {
                shared.sharing.release(shared.main_tid);
                shared.main_cpu.store(-1, std::memory_order_relaxed);
            }
            return;
        }
        if (!shared.channel->reader_parked()) return;
        const int cpu = CoreSharing::current_cpu();
        if (cpu != held && shared.sharing.pin(shared.main_tid, cpu)) {
            shared.main_cpu.store(cpu, std::memory_order_relaxed);
        }
    }
};

WorkerPool::WorkerPool(std::size_t max_workers, RunFlags flags,
                       std::shared_ptr<ResultChannel> channel)
    : max_workers_(max_workers), shared_(std::make_shared<Shared>()) {
    shared_->flags = flags;
    shared_->channel = std::move(channel);
    shared_->spin = shared_->sharing.enabled() &&
                    max_workers <= static_cast<std::size_t>(shared_->sharing.processors());
    runner_preempted_ = runner_preemptions();
}

std::chrono::nanoseconds WorkerPool::result_spin() const {
    if (!shared_->spin || !shared_->last_short.load(std::memory_order_relaxed)) return {};
    return spin_limit;
}

WorkerPool::~WorkerPool() {
    for (const auto& worker : workers_) {
        worker->stop.store(true, std::memory_order_release);
        worker->parker.unpark();
    }
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    if (shared_->main_cpu.load() != -1) shared_->sharing.release(0);
}

void WorkerPool::abandon() {
    for (std::thread& thread : threads_) thread.detach();
    threads_.clear();
}

void WorkerPool::hand(Worker& worker, std::size_t index, const TestDescriptor& test) {
    const pid_t tid = worker.tid.load(std::memory_order_relaxed);
    // Only a sleeping worker is moved: one still running would have to be
    // migrated, which costs more than the wake-up it saves.
    if (tid != 0 && !shared_->spin && shared_->sharing.enabled() && worker.parker.parked() &&
        worker.last_short.load(std::memory_order_relaxed) &&
        shared_->sharing.pin(tid, CoreSharing::current_cpu())) {
        worker.pinned.store(true, std::memory_order_relaxed);
    }
    if (shared_->spin) {
        shared_->runner_cpu.store(CoreSharing::current_cpu(), std::memory_order_relaxed);
    }
    worker.index = index;
    worker.test = &test;
    worker.has_job.store(true, std::memory_order_release);
    worker.parker.unpark();
    busy_.emplace_back(index, &worker);
}

bool WorkerPool::start_worker(std::size_t index, const TestDescriptor& test) {
    auto worker = std::make_shared<Worker>();
    worker->index = index;
    worker->test = &test;
    // A thread started while the runner is pinned inherits its processor.
    worker->pinned.store(shared_->main_cpu.load() != -1, std::memory_order_relaxed);
    worker->has_job.store(true, std::memory_order_relaxed);
    try {
        threads_.emplace_back([worker, shared = shared_] { worker->run(*shared); });
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::resource_unavailable_try_again) {
            throw FatalError{"failed to spawn thread to run test: " + std::string(error.what())};
        }
        return false;
    }
    busy_.emplace_back(index, worker.get());
    workers_.push_back(std::move(worker));
    return true;
}

bool WorkerPool::submit(std::size_t index, const TestDescriptor& test) {
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        hand(*worker, index, test);
        return true;
    }
    if (workers_.size() < max_workers_ && start_worker(index, test)) return true;
    // Nobody will take the job: the caller runs it instead.
    if (workers_.empty()) return false;
    waiting_.emplace_back(index, &test);
    return true;
}

void WorkerPool::finished(std::size_t index) {
    if (shared_->spin && ++results_ % preemption_check == 0) keep_runner_alone();
    const auto it = std::find_if(busy_.begin(), busy_.end(),
                                 [index](const auto& entry) { return entry.first == index; });
    if (it == busy_.end()) return;
    Worker* worker = it->second;
    busy_.erase(it);
    if (worker->given_up.load(std::memory_order_acquire)) {
        retire(*worker);
        return;
    }
    if (waiting_.empty()) {
        idle_.push_back(worker);
        return;
    }
    const auto [next, test] = waiting_.front();
    waiting_.pop_front();
    hand(*worker, next, *test);
}

// The worker's thread ended with its test: its stack stays as the test left
// it, for good, and a new worker takes the next waiting test.
void WorkerPool::retire(Worker& worker) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&worker](const auto& held) { return held.get() == &worker; });
    const auto position = it - workers_.begin();
    threads_[static_cast<std::size_t>(position)].detach();
    threads_.erase(threads_.begin() + position);
    workers_.erase(it);
    if (waiting_.empty()) return;
    const auto [next, test] = waiting_.front();
    waiting_.pop_front();
    if (start_worker(next, *test)) return;
    if (workers_.empty()) throw FatalError{"failed to spawn thread to run test"};
    waiting_.emplace_front(next, test);
}

// A thread that wakes often on the runner's processor while the runner waits
// awake (a pipe's reader, woken by each report line, goes where the writer is
// when no processor is idle) takes it from the runner again and again. Moving
// the runner leaves that thread behind: a worker woken there moves off
// before its test (keep_apart).
void WorkerPool::keep_runner_alone() {
    const long now = runner_preemptions();
    const long preempted = now - runner_preempted_;
    runner_preempted_ = now;
    if (preempted > static_cast<long>(preemption_check / 4) &&
        shared_->last_short.load(std::memory_order_relaxed)) {
        shared_->sharing.leave(CoreSharing::current_cpu());
    }
}

}  // namespace verdict
