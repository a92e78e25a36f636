#pragma once

namespace verdict {

// Waits a little for `ready` before the caller falls back to blocking. A
// hand-off between the runner and a worker usually completes within a few
// microseconds, well before a sleeping thread would even be woken. The loop
// only reads: a pause instruction in it makes virtual machines stop the
// processor, which costs more than the sleep it was meant to save.
template <class Ready>
[[nodiscard]] bool spin_until(Ready ready) {
    constexpr int spins = 20000;
    for (int i = 0; i < spins; ++i) {
        if (ready()) return true;
    }
    return ready();
}

}  // namespace verdict
