#pragma once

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

// Exact for "some byte is below n" when n <= 0x80.
[[nodiscard]] constexpr bool has_byte_below(std::uint64_t word, std::uint64_t n) {
    return ((word - ones * n) & ~word & highs) != 0;
}

[[nodiscard]] constexpr bool has_byte(std::uint64_t word, unsigned char byte) {
    return has_byte_below(word ^ (ones * byte), 1);
}

[[nodiscard]] constexpr bool has_non_ascii(std::uint64_t word) {
    return (word & highs) != 0;
}

// The first position from `pos` whose byte satisfies `byte_hit`, or the size.
// `word_hit` must hold for every eight bytes that hold such a byte.
template <class WordHit, class ByteHit>
[[nodiscard]] std::size_t find_next(std::string_view text, std::size_t pos, WordHit word_hit,
                                    ByteHit byte_hit) {
    const std::size_t size = text.size();
    const char* data = text.data();
    for (;;) {
        while (pos + 8 <= size && !word_hit(load(data + pos))) pos += 8;
        const std::size_t limit = pos + 8 < size ? pos + 8 : size;
        while (pos < limit && !byte_hit(static_cast<unsigned char>(data[pos]))) ++pos;
        if (pos < limit || pos == size) return pos;
    }
}

}  // namespace verdict::byte_scan
