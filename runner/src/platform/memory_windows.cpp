/*
 * Reserves without committing any memory; release passes size 0 because MEM_RELEASE frees only
 * whole reservations.
 */
#include "platform/memory.hpp"

#include <windows.h>

namespace verdict::platform {

void* reserve_address_space(std::size_t size) noexcept {
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

void release_address_space(void* start, std::size_t) noexcept {
    ::VirtualFree(start, 0, MEM_RELEASE);
}

}  // namespace verdict::platform
