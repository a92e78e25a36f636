/*
 * Changes threads' processor masks, starting from the mask the constructor reads. Every change
 * goes through set_mask, where one refusal clears enabled_, and nothing sets it again.
 */
#include "run/core_sharing.hpp"

namespace verdict {

CoreSharing::CoreSharing() {
    if (::sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    enabled_.store(CPU_COUNT(&allowed_) > 1, std::memory_order_relaxed);
}

bool CoreSharing::pin(pid_t tid, int cpu) {
    // The range check comes first: it turns away the -1 of current_cpu() before CPU_ISSET sees it.
    if (!enabled() || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(static_cast<std::size_t>(cpu), &allowed_)) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    return set_mask(tid, one);
}

bool CoreSharing::leave(int cpu) {
    if (!enabled() || cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t others = allowed_;
    CPU_CLR(static_cast<std::size_t>(cpu), &others);
    if (CPU_COUNT(&others) == 0 || !set_mask(0, others)) return false;
    release(0);
    return true;
}

void CoreSharing::release(pid_t tid) {
    // Tried even with sharing off, so a thread pinned earlier can still be freed.
    static_cast<void>(set_mask(tid, allowed_));
}

bool CoreSharing::set_mask(pid_t tid, const cpu_set_t& mask) {
    if (::sched_setaffinity(tid, sizeof mask, &mask) == 0) return true;
    enabled_.store(false, std::memory_order_relaxed);
    return false;
}

}  // namespace verdict
