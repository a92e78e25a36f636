#pragma once

#include <cstddef>

namespace verdict::platform {

// Address space taken without access or backing store, so it costs nothing
// until given back; nullptr when the system refuses.
[[nodiscard]] void* reserve_address_space(std::size_t size) noexcept;

// Gives back what reserve_address_space took, with the same size.
void release_address_space(void* start, std::size_t size) noexcept;

}  // namespace verdict::platform
