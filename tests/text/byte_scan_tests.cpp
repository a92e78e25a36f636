// The word-at-a-time scan must name the same byte as a plain loop: the flag
// tricks set false flags above a true match (a borrow runs upwards), so only
// the lowest flag may be trusted, and the scan must take exactly that one.

#include "text/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace verdict {
namespace {

using namespace byte_scan;

constexpr auto word_hit = [](std::uint64_t word) {
    return bytes_below(word, 0x20) | bytes_equal(word, ']') | non_ascii_bytes(word);
};

constexpr auto byte_hit = [](unsigned char byte) {
    return byte < 0x20 || byte == ']' || byte >= 0x80;
};

std::size_t plain_find(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !byte_hit(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

TEST(ByteScan, FindsTheSameByteAsAPlainLoopFromEveryStart) {
    // Bytes next to the edges of each test: NUL and 0x1F below 0x20, 0x20
    // just above, "]" and its neighbours, 0x7F and 0x80 around the high bit.
    const std::string alphabet("\x00\x1f\x20 a]\\^\x7f\x80\xff", 11);
    std::mt19937 random(20261215);
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 40, 'x');
        const bool sparse = round % 2 == 0;
        for (char& byte : text) {
            if (!sparse || random() % 8 == 0) byte = alphabet[random() % alphabet.size()];
        }
        for (std::size_t start = 0; start <= text.size(); ++start) {
            ASSERT_EQ(find_next(text, start, word_hit, byte_hit), plain_find(text, start))
                << "start " << start << " in a text of " << text.size() << " bytes";
        }
    }
}

TEST(ByteScan, AFalseFlagAboveAMatchDoesNotHideIt) {
    // 0x00 borrows into the next byte: a 0x20 right after it gets flagged by
    // the subtraction too, but the scan must stop at the NUL itself.
    const std::string text("abcd\x00\x20\x20x12345678", 16);
    EXPECT_EQ(find_next(text, 0, word_hit, byte_hit), 4U);
    EXPECT_EQ(find_next(text, 5, word_hit, byte_hit), text.size());
}

}  // namespace
}  // namespace verdict
