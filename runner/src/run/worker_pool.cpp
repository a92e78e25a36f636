#include "run/worker_pool.hpp"

#include <atomic>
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
#include "output/held_output.hpp"
#include "run/parker.hpp"

namespace verdict {
namespace {

using Clock = RunSteps::Clock;

// How long a worker spins for the lock before it sleeps: a little more than
// the holder keeps it (one event's text and its write), far less than the
// sleep and wake-up it saves; a longer wait means the holder lost its
// processor, and spinning would only keep it from getting one back.
constexpr auto lock_spin = std::chrono::microseconds(5);

// Tests shorter than this on average run best on one worker: a second one
// would spend more on taking the lock and the run's state from the first
// than the test itself takes.
constexpr auto share_from = std::chrono::microseconds(10);

// How long a test runs before an idle worker takes the tests after it. It
// bounds the processor time lost to a long test among short ones, and the
// idle worker's wake-ups while they run.
constexpr auto long_after = std::chrono::microseconds(100);

// How long the name of a running test may stay held back (see
// held_output.hpp): no one watching a run sees the difference.
constexpr auto held_at_most = std::chrono::milliseconds(10);

std::unique_lock<std::mutex> lock_soon(std::mutex& mutex) {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock() && !spin_until([&] { return lock.try_lock(); }, lock_spin)) lock.lock();
    return lock;
}

}  // namespace

struct WorkerPool::Shared {
    Shared(RunFlags run_flags, RunSteps& run_steps, std::shared_ptr<const void> run_descriptors)
        : flags(run_flags), descriptors(std::move(run_descriptors)), steps(&run_steps) {}

    // A thread that runs tests: the pool's own, or the main thread when no
    // thread could be started.
    struct Worker {
        Parker parker;
        // Guarded by `mutex`.
        bool busy = false;
        bool idle = false;
        Clock::time_point since;  // when its test started, while busy
    };

    // What a worker does next.
    struct Step {
        std::optional<Job> job;
        bool leave = false;
        std::optional<Clock::time_point> wake;  // when idle: when to look again
    };

    const RunFlags flags;
    const std::shared_ptr<const void> descriptors;
    std::mutex mutex;
    // What follows is guarded by `mutex`. `steps` is null once the run is
    // over for the workers: one that finishes a test then leaves without a word.
    RunSteps* steps;
    bool stopped = false;
    bool drained = false;
    std::exception_ptr error;
    // Threads that may still take a test; the main thread wakes at zero.
    std::size_t active = 0;
    // Never shrinks, so a worker's place stays put.
    std::deque<Worker> workers;
    // The idle worker that watches for a test running long; the others
    // sleep until woken.
    Worker* watcher = nullptr;
    // How long recent tests took, as a moving average.
    Clock::duration typical{0};
    std::vector<std::thread> threads;
    // Threads through their start, before they take the lock.
    std::atomic<std::size_t> ready{0};
    Parker main;

    // The earliest start among the tests other workers began less than
    // `long_after` ago: while one runs, this worker is better left idle.
    std::optional<Clock::time_point> fresh_start(const Worker& self, Clock::time_point now) const {
        std::optional<Clock::time_point> earliest;
        for (const Worker& other : workers) {
            if (&other == &self || !other.busy || now - other.since >= long_after) continue;
            if (!earliest || other.since < *earliest) earliest = other.since;
        }
        return earliest;
    }

    // Under the lock: whether `self` takes the next test, waits or leaves.
    Step decide(Worker& self, Clock::time_point now) {
        if (steps == nullptr || stopped || drained) return {std::nullopt, true, std::nullopt};
        if (typical < share_from) {
            if (const auto fresh = fresh_start(self, now)) {
                return {std::nullopt, false, *fresh + long_after};
            }
        }
        std::optional<Job> job;
        try {
            job = steps->next();
        } catch (...) {
            error = std::current_exception();
            stop();
            return {std::nullopt, true, std::nullopt};
        }
        if (!job) {
            drained = true;
            wake_idle();
            return {std::nullopt, true, std::nullopt};
        }
        self.busy = true;
        self.since = now;
        // Tests long enough to share, or no one left watching: one more
        // worker looks.
        if (typical >= share_from || watcher == nullptr) wake_one();
        return {std::move(job), false, std::nullopt};
    }

    // Under the lock: files the result of `self`'s test, which stops the run
    // when it must.
    void record(Worker& self, std::size_t index, TestResult result, Clock::time_point now) {
        self.busy = false;
        // An eighth of the newest test: a few long tests are enough to share
        // the work, a few dozen short ones to stop.
        typical += ((now - self.since) - typical) / 8;
        if (steps == nullptr || stopped) return;
        try {
            if (!steps->record(index, std::move(result))) stop();
        } catch (...) {
            error = std::current_exception();
            stop();
        }
    }

    void stop() {
        stopped = true;
        wake_idle();
        main.unpark();
    }

    void wake_idle() {
        for (Worker& worker : workers) {
            if (worker.idle) worker.parker.unpark();
        }
    }

    // A worker woken twice before it runs sleeps no sooner: the second
    // wake-up is kept, and costs no system call.
    void wake_one() {
        for (Worker& worker : workers) {
            if (!worker.idle) continue;
            worker.parker.unpark();
            return;
        }
    }

    // Under the lock: one worker leaves; the main thread wakes after the last.
    void leave() {
        if (--active == 0) main.unpark();
    }

    // Takes tests until the run is over for `self`.
    static void work(const std::shared_ptr<Shared>& shared, Worker& self, bool own_thread) {
        // SIGPIPE stays as the tests need it; the runner's writes guard
        // themselves where they can raise it.
        shared->ready.fetch_add(1, std::memory_order_release);
        shared->main.unpark();
        // One reading of the clock serves as the end of a test and the start
        // of the next: the run's own step between them counts in neither's
        // favour.
        auto now = Clock::now();
        auto lock = lock_soon(shared->mutex);
        for (;;) {
            Step step = shared->decide(self, now);
            if (step.leave) break;
            if (!step.job) {
                lock = shared->idle(self, *step.wake, std::move(lock));
                now = Clock::now();
                continue;
            }
            lock.unlock();
            const Job job = *step.job;
            TestResult result;
            if (own_thread) {
                set_current_thread_name(job.test->name);
                GivenUp sink{shared, self, job.index};
                result = run_test(*job.test, shared->flags, &sink, job.spill);
            } else {
                result = run_test(*job.test, shared->flags, nullptr, job.spill);
            }
            now = Clock::now();
            lock = lock_soon(shared->mutex);
            shared->record(self, job.index, std::move(result), now);
        }
        shared->leave();
    }

    // Sleeps while another worker runs short tests. One idle worker watches,
    // waking when the test it waits on would count as long; the others sleep
    // until a worker wakes them.
    std::unique_lock<std::mutex> idle(Worker& self, Clock::time_point wake,
                                      std::unique_lock<std::mutex> lock) {
        if (watcher == nullptr) watcher = &self;
        const bool watching = watcher == &self;
        self.idle = true;
        lock.unlock();
        self.parker.park(watching ? std::optional(wake) : std::nullopt);
        lock = lock_soon(mutex);
        self.idle = false;
        if (watcher == &self) watcher = nullptr;
        return lock;
    }

    // Under the lock: a new thread for `self`; false when the system is
    // short of threads for now.
    bool start(Worker& self, const std::shared_ptr<Shared>& owner) {
        try {
            threads.emplace_back([owner, &self] { work(owner, self, true); });
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::resource_unavailable_try_again) {
                throw FatalError{"failed to spawn thread to run test: " +
                                 std::string(failure.what())};
            }
            return false;
        }
        ++active;
        return true;
    }

    // The result of a test whose thread ends with it (see run_test): its
    // stack stays as the test left it, for good, and a new thread takes its
    // place.
    struct GivenUp final : ResultSink {
        GivenUp(const std::shared_ptr<Shared>& owner, Worker& worker, std::size_t test_index)
            : shared(owner), self(worker), index(test_index) {}
        void deliver(TestResult result) noexcept override {
            const auto now = Clock::now();
            const auto lock = lock_soon(shared->mutex);
            shared->record(self, index, std::move(result), now);
            std::erase_if(shared->threads, [](std::thread& thread) {
                if (thread.get_id() != std::this_thread::get_id()) return false;
                thread.detach();
                return true;
            });
            try {
                // Short of threads, the main thread takes over once the others leave.
                static_cast<void>(shared->start(self, shared));
            } catch (...) {
                shared->error = std::current_exception();
                shared->stop();
            }
            shared->leave();
        }
        const std::shared_ptr<Shared>& shared;
        Worker& self;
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
        shared_->wake_idle();
        threads = std::move(shared_->threads);
    }
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::abandon() {
    const std::lock_guard lock(shared_->mutex);
    shared_->steps = nullptr;
    shared_->wake_idle();
    for (std::thread& thread : shared_->threads) thread.detach();
    shared_->threads.clear();
}

void WorkerPool::start_workers(std::size_t threads) {
    Shared& shared = *shared_;
    const std::lock_guard lock(shared.mutex);
    std::size_t started = 0;
    while (started < threads && shared.start(shared.workers.emplace_back(), shared_)) ++started;
    // A thread's start takes memory (its signal stack, the clean-ups of its
    // thread-locals), and a test may take all there is: no test starts,
    // the lock held, before every worker is through its start.
    while (shared.ready.load(std::memory_order_acquire) < started) shared.main.park();
}

bool WorkerPool::run(std::size_t threads) {
    start_workers(threads);
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    while (!shared.stopped) {
        if (shared.active == 0) {
            if (shared.drained) break;
            // Not one thread could be started: the main thread runs the tests.
            ++shared.active;
            Shared::Worker& self = shared.workers.emplace_back();
            lock.unlock();
            Shared::work(shared_, self, false);
            lock.lock();
            continue;
        }
        const auto due = shared.steps->next_warning();
        auto wake = due;
        const auto wake_by = [&](Clock::duration limit) {
            const auto at = Clock::now() + limit;
            if (!wake || at < *wake) wake = at;
        };
        if (holding_output()) wake_by(held_at_most);
#if defined(__SANITIZE_THREAD__)
        // The thread sanitizer holds a signal back until its thread calls a
        // function it watches: a stop sent while this thread sleeps would
        // wait for the run's end.
        wake_by(std::chrono::milliseconds(50));
#endif
        lock.unlock();
        shared.main.park(wake);
        lock.lock();
        if (holding_output()) release_held_output();
        if (due && !shared.stopped && RunSteps::Clock::now() >= *due) shared.steps->warn_overdue();
    }
    if (shared.error) std::rethrow_exception(shared.error);
    return !shared.stopped;
}

}  // namespace verdict
