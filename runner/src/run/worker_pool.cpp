#include "run/worker_pool.hpp"

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "failure/thread_name.hpp"
#include "fatal.hpp"
#include "output/write_all.hpp"
#include "run/parker.hpp"

namespace verdict {
namespace {

// How long a worker spins for the lock before it sleeps: a little more than
// the holder keeps it (one event's text and its write), far less than the
// sleep and wake-up it saves; a longer wait means the holder lost its
// processor, and spinning would only keep it from getting one back.
constexpr auto lock_spin = std::chrono::microseconds(5);

std::unique_lock<std::mutex> lock_soon(std::mutex& mutex) {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock() && !spin_until([&] { return lock.try_lock(); }, lock_spin)) lock.lock();
    return lock;
}

}  // namespace

struct WorkerPool::Shared {
    Shared(RunFlags run_flags, RunSteps& run_steps, std::shared_ptr<const void> run_descriptors)
        : flags(run_flags), descriptors(std::move(run_descriptors)), steps(&run_steps) {}

    const RunFlags flags;
    const std::shared_ptr<const void> descriptors;
    std::mutex mutex;
    // What follows is guarded by `mutex`. `steps` is null once the run is
    // over for the workers: one that finishes a test then leaves without a word.
    RunSteps* steps;
    bool stopped = false;
    std::exception_ptr error;
    // Workers that may still take a test; the main thread wakes at zero.
    std::size_t active = 0;
    // Tests started for which no thread could be started: the next worker
    // that comes free takes them, or the main thread once none is left.
    std::deque<Job> orphans;
    std::vector<std::thread> threads;
    Parker main;

    // Takes the lock, records the result of test `index`, and returns the
    // next job, or nothing when this worker is done.
    std::optional<Job> step(std::size_t index, TestResult result) {
        const auto lock = lock_soon(mutex);
        std::optional<Job> job;
        if (steps != nullptr && !stopped) {
            try {
                if (!steps->record(index, std::move(result))) {
                    stop();
                } else if (!orphans.empty()) {
                    job = std::move(orphans.front());
                    orphans.pop_front();
                } else {
                    job = steps->next();
                }
            } catch (...) {
                error = std::current_exception();
                stop();
            }
        }
        if (!job && --active == 0) main.unpark();
        return job;
    }

    void stop() {
        stopped = true;
        main.unpark();
    }

    // Under the lock: a new worker for `job`; false when the system is short
    // of threads for now.
    bool start(const Job& job, const std::shared_ptr<Shared>& self) {
        try {
            threads.emplace_back(&Shared::work, self, job, true);
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::resource_unavailable_try_again) {
                throw FatalError{"failed to spawn thread to run test: " +
                                 std::string(failure.what())};
            }
            return false;
        }
        return true;
    }

    // A worker's life: the test it was given, then each next one.
    static void work(const std::shared_ptr<Shared>& self, Job job, bool worker) {
        // Its writes between tests must not raise SIGPIPE; tests get it back.
        keep_pipe_signal_blocked();
        std::optional<Job> next = std::move(job);
        while (next) {
            TestResult result;
            if (worker) {
                set_current_thread_name(next->test->name);
                GivenUp sink{self, next->index};
                result = run_test(*next->test, self->flags, &sink);
            } else {
                result = run_test(*next->test, self->flags);
            }
            next = self->step(next->index, std::move(result));
        }
    }

    // The result of a test whose thread ends with it (see run_test): its
    // stack stays as the test left it, for good, and a new worker takes over.
    struct GivenUp final : ResultSink {
        GivenUp(const std::shared_ptr<Shared>& owner, std::size_t test_index)
            : shared(owner), index(test_index) {}
        void deliver(TestResult result) noexcept override {
            std::optional<Job> job = shared->step(index, std::move(result));
            const std::lock_guard lock(shared->mutex);
            std::erase_if(shared->threads, [](std::thread& thread) {
                if (thread.get_id() != std::this_thread::get_id()) return false;
                thread.detach();
                return true;
            });
            if (!job) return;
            try {
                if (shared->start(*job, shared)) return;
            } catch (...) {
                shared->error = std::current_exception();
                shared->stop();
            }
            shared->orphans.push_back(std::move(*job));
            if (--shared->active == 0) shared->main.unpark();
        }
        const std::shared_ptr<Shared>& shared;
        std::size_t index;
    };
};

WorkerPool::WorkerPool(RunFlags flags, RunSteps& steps, std::shared_ptr<const void> descriptors)
    : shared_(std::make_shared<Shared>(flags, steps, std::move(descriptors))) {}

WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->steps = nullptr;
        threads = std::move(shared_->threads);
    }
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::abandon() {
    const std::lock_guard lock(shared_->mutex);
    shared_->steps = nullptr;
    for (std::thread& thread : shared_->threads) thread.detach();
    shared_->threads.clear();
}

void WorkerPool::start_workers(std::size_t threads) {
    Shared& shared = *shared_;
    const std::lock_guard lock(shared.mutex);
    for (std::size_t started = 0; started < threads; ++started) {
        std::optional<Job> job = shared.steps->next();
        if (!job) return;
        ++shared.active;
        if (shared.start(*job, shared_)) continue;
        --shared.active;
        shared.orphans.push_back(std::move(*job));
        return;
    }
}

bool WorkerPool::run(std::size_t threads) {
    start_workers(threads);
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    while (!shared.stopped) {
        if (shared.active == 0) {
            if (shared.orphans.empty()) break;
            // Not one thread could be started: the main thread runs the tests.
            Job job = std::move(shared.orphans.front());
            shared.orphans.pop_front();
            ++shared.active;
            lock.unlock();
            Shared::work(shared_, std::move(job), false);
            lock.lock();
            continue;
        }
        const auto due = shared.steps->next_warning();
        lock.unlock();
        shared.main.park(due);
        lock.lock();
        if (due && !shared.stopped && RunSteps::Clock::now() >= *due) shared.steps->warn_overdue();
    }
    if (shared.error) std::rethrow_exception(shared.error);
    return !shared.stopped;
}

}  // namespace verdict
