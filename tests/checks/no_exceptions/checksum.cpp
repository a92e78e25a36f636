#include "checksum.hpp"

namespace checksum {
namespace {

// The reflected Castagnoli polynomial. The broken copy takes the IEEE one,
// which changes every value but that of no data.
#if defined(CHECKSUM_BROKEN)
constexpr std::uint32_t polynomial = 0xEDB88320u;
#else
constexpr std::uint32_t polynomial = 0x82F63B78u;
#endif

}  // namespace

std::uint32_t extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    std::uint32_t state = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            state = (state >> 1) ^ (polynomial & (0u - (state & 1u)));
        }
    }
    return ~state;
}

}  // namespace checksum
