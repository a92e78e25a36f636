#pragma once

#include <sched.h>
#include <sys/types.h>

#include <atomic>

namespace verdict {

// Keeps the runner's thread and a test's thread on one processor while one
// waits for the other. A wake-up that crosses to an idle processor costs ten
// times one that stays, and a short test is mostly hand-off. A pin lasts only
// across a hand-off: a test's thread gets every processor back before its
// body runs, so the test and the threads it starts are never confined.
class CoreSharing {
  public:
    // Off when the process may use a single processor, or its mask is unreadable.
    CoreSharing();

    [[nodiscard]] bool enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // How many processors the process may use.
    [[nodiscard]] int processors() const { return CPU_COUNT(&allowed_); }

    // Keeps thread `tid` (0 for the caller) on `cpu`. False when it could not;
    // a refusal turns sharing off for good, as the mask of the process moved.
    bool pin(pid_t tid, int cpu);

    // Moves the caller off `cpu` to another processor it may use, then gives
    // it every processor back: the kernel moves a thread at once when its
    // mask leaves out the processor it runs on. False when there is no other.
    bool leave(int cpu);

    // Gives thread `tid` (0 for the caller) every processor the process had.
    void release(pid_t tid);

    // The processor the caller runs on, or -1.
    [[nodiscard]] static int current_cpu() { return ::sched_getcpu(); }

  private:
    // Sets the mask of thread `tid`; a refusal turns sharing off for good.
    bool set_mask(pid_t tid, const cpu_set_t& mask);

    cpu_set_t allowed_{};
    std::atomic<bool> enabled_{false};
};

}  // namespace verdict
