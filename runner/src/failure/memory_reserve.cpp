#include "failure/memory_reserve.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>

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
    void* taken = ::mmap(nullptr, reserve_size, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (taken == MAP_FAILED) return;
    void* expected = nullptr;
    if (!reserve.compare_exchange_strong(expected, taken)) ::munmap(taken, reserve_size);
}

void release_memory_reserve() noexcept {
    if (void* held = reserve.exchange(nullptr)) ::munmap(held, reserve_size);
}

}  // namespace verdict
