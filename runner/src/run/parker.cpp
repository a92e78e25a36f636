#include "run/parker.hpp"

#include "platform/park.hpp"

namespace verdict {
void Parker::park(std::optional<Clock::time_point> deadline) {
    // notified -> empty returns at once; empty -> sleeping goes to sleep.
    if (state_.fetch_sub(1, std::memory_order_acquire) == notified) return;
    if (!deadline) {
        platform::wait_on_address(state_, sleeping, std::nullopt);
    } else {
        const auto left = *deadline - Clock::now();
        if (left > Clock::duration::zero()) {
            platform::wait_on_address(state_, sleeping,
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(left));
        }
    }
    // Woken, timed out or interrupted: a wake-up that came meanwhile is used up.
    state_.exchange(empty, std::memory_order_acquire);
}

void Parker::unpark() {
    if (state_.exchange(notified, std::memory_order_release) == sleeping)
        platform::wake_one(state_);
}

}  // namespace verdict
