#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace verdict {

// Waits a little for `ready` before the caller falls back to blocking. A
// hand-off between the runner and a worker usually completes within a few
// microseconds, well before a sleeping thread would even be woken.
template <class Ready>
[[nodiscard]] bool spin_until(Ready ready) {
    constexpr int spins = 4096;
    for (int i = 1; i <= spins; ++i) {
        if (ready()) return true;
        // Now and then let a thread that shares this core make progress.
        if (i % 1024 == 0) {
            std::this_thread::yield();
        } else {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    return ready();
}

}  // namespace verdict
