/*
 * Maps inaccessible anonymous pages to claim addresses, and unmaps them by range, hence the size.
 */
#include "platform/memory.hpp"

#include <sys/mman.h>

namespace verdict::platform {

void* reserve_address_space(std::size_t size) noexcept {
    void* taken =
        ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    return taken == MAP_FAILED ? nullptr : taken;
}

void release_address_space(void* start, std::size_t size) noexcept {
    ::munmap(start, size);
}

}  // namespace verdict::platform
