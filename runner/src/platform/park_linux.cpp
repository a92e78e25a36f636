// Linux only: the futex system call.
#include "platform/park.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace verdict::platform {

// The kernel sees a bare 32-bit integer at this address, so the casts below need an atomic that
// adds nothing to it.
static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));

// The kernel compares the word with `expected` before it sleeps, so a change made just before the
// call is not slept through. The result is dropped: callers must look at the word again.
void wait_on_address(std::atomic<std::int32_t>& word, std::int32_t expected,
                     std::optional<std::chrono::nanoseconds> timeout) noexcept {
    timespec limit{};
    if (timeout) {
        const auto nanos = timeout->count();
        // The limit is relative: 1'500'000'000 ns becomes 1 s and 500'000'000 ns.
        limit = {static_cast<time_t>(nanos / 1'000'000'000),
                 static_cast<long>(nanos % 1'000'000'000)};
    }
    ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
              timeout ? &limit : nullptr, nullptr, 0);
}

void wake_one(std::atomic<std::int32_t>& word) noexcept {
    ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
              nullptr, 0);
}

}  // namespace verdict::platform
