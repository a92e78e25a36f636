#include "run/parker.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace verdict {
namespace {

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));

void futex_wait(std::atomic<std::int32_t>& word, std::int32_t expected, const timespec* timeout) {
    ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
              timeout, nullptr, 0);
}

void futex_wake(std::atomic<std::int32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
              nullptr, 0);
}

}  // namespace

void Parker::park(std::optional<Clock::time_point> deadline) {
    // notified -> empty returns at once; empty -> sleeping goes to sleep.
    if (state_.fetch_sub(1, std::memory_order_acquire) == notified) return;
    if (!deadline) {
        futex_wait(state_, sleeping, nullptr);
    } else {
        const auto left = *deadline - Clock::now();
        if (left > Clock::duration::zero()) {
            const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec timeout{static_cast<time_t>(nanos / 1'000'000'000),
                                   static_cast<long>(nanos % 1'000'000'000)};
            futex_wait(state_, sleeping, &timeout);
        }
    }
    // Woken, timed out or interrupted: a wake-up that came meanwhile is used up.
    state_.exchange(empty, std::memory_order_acquire);
}

void Parker::unpark() {
    if (state_.exchange(notified, std::memory_order_release) == sleeping) futex_wake(state_);
}

}  // namespace verdict
