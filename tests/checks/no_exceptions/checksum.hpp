#pragma once

// CRC-32C (Castagnoli), bit by bit: the library the suite beside it checks,
// built as code without exceptions builds it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace checksum {

// The checksum of `data` appended to data whose checksum is `crc`.
[[nodiscard]] std::uint32_t extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

[[nodiscard]] inline std::uint32_t value(std::string_view text) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes of a text
    return extend(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace checksum
