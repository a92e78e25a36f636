/*
 * Parks a thread with WaitOnAddress and wakes it with WakeByAddressSingle, which are matched by
 * the word's address.
 */
#include "platform/park.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace verdict::platform {

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));

void wait_on_address(std::atomic<std::int32_t>& word, std::int32_t expected,
                     std::optional<std::chrono::nanoseconds> timeout) noexcept {
    // INFINITE is the largest DWORD, so the clamp stops one below it and a huge timeout stays
    // finite. For example, 1 ns becomes 1 ms, and a negative timeout becomes 0.
    DWORD milliseconds = INFINITE;
    if (timeout) {
        // Rounded up, so that a short wait is no busy loop of zero-length ones.
        const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
        milliseconds = static_cast<DWORD>(
            std::clamp<long long>(rounded, 0, std::numeric_limits<DWORD>::max() - 1));
    }
    ::WaitOnAddress(reinterpret_cast<volatile std::int32_t*>(&word), &expected, sizeof expected,
                    milliseconds);
}

void wake_one(std::atomic<std::int32_t>& word) noexcept {
    ::WakeByAddressSingle(reinterpret_cast<std::int32_t*>(&word));
}

}  // namespace verdict::platform
