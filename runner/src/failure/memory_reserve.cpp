#include "failure/memory_reserve.hpp"

#include <atomic>
#include <cstddef>

#include "platform/memory.hpp"

namespace verdict {
namespace {

// Enough for the reports and results of the rest of a run. Mapped without
// access, so it costs address space only, and unmapped it is at once
// address space for the allocator again.
constexpr std::size_t reserve_size = std::size_t{32} << 20;

std::atomic<void*> reserve{nullptr};

}  // namespace

void hold_memory_reserve() noexcept {
    if (reserve.load(std::memory_order_relaxed) != nullptr) return;
    void* taken = platform::reserve_address_space(reserve_size);
    if (taken == nullptr) return;
    void* expected = nullptr;
    if (!reserve.compare_exchange_strong(expected, taken))
        platform::release_address_space(taken, reserve_size);
}

void release_memory_reserve() noexcept {
    if (void* held = reserve.exchange(nullptr)) platform::release_address_space(held, reserve_size);
}

}  // namespace verdict
