#include "run/core_sharing.hpp"

namespace verdict {

CoreSharing::CoreSharing() {
    if (::sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    enabled_.store(CPU_COUNT(&allowed_) > 1, std::memory_order_relaxed);
}

bool CoreSharing::pin(pid_t tid, int cpu) {
    if (!enabled() || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed_)) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(tid, sizeof one, &one) == 0) return true;
    enabled_.store(false, std::memory_order_relaxed);
    return false;
}

bool CoreSharing::leave(int cpu) {
    if (!enabled() || cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t others = allowed_;
    CPU_CLR(cpu, &others);
    if (CPU_COUNT(&others) == 0) return false;
    if (::sched_setaffinity(0, sizeof others, &others) != 0) {
        enabled_.store(false, std::memory_order_relaxed);
        return false;
    }
    release(0);
    return true;
}

void CoreSharing::release(pid_t tid) {
    if (::sched_setaffinity(tid, sizeof allowed_, &allowed_) != 0) {
        enabled_.store(false, std::memory_order_relaxed);
    }
}

}  // namespace verdict
