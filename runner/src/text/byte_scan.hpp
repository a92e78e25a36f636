#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Finding the next byte of interest eight bytes at a time: the escapers
// spend most of their time skipping text that needs no change.
namespace verdict::byte_scan {

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t highs = 0x8080808080808080ULL;

[[nodiscard]] inline std::uint64_t load(const char* data) {
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    return word;
}

// Each of these sets bit 7 of every byte of `word` that matches, and may set
// it for bytes above a match as well (a borrow runs upwards): the lowest
// flag is always exact, and no flag at all means no byte matches.

// Bytes below n, for n <= 0x80.
[[nodiscard]] constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint64_t n) {
    return (word - ones * n) & ~word & highs;
}

[[nodiscard]] constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
    return bytes_below(word ^ (ones * byte), 1);
}

[[nodiscard]] constexpr std::uint64_t non_ascii_bytes(std::uint64_t word) {
    return word & highs;
}

// The first position from `pos` whose byte satisfies `byte_hit`, or the size.
// `word_flags` flags, as above, the bytes of eight that satisfy it; the
// lowest flag gives the position without looking at the bytes one by one.
template <class WordFlags, class ByteHit>
[[nodiscard]] std::size_t find_next(std::string_view text, std::size_t pos, WordFlags word_flags,
                                    ByteHit byte_hit) {
    const std::size_t size = text.size();
    const char* data = text.data();
    for (; pos + 8 <= size; pos += 8) {
        const std::uint64_t flags = word_flags(load(data + pos));
        if (flags == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            return pos + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        } else {
            return pos + static_cast<std::size_t>(std::countl_zero(flags)) / 8;
        }
    }
    while (pos < size && !byte_hit(static_cast<unsigned char>(data[pos]))) ++pos;
    return pos;
}

}  // namespace verdict::byte_scan
