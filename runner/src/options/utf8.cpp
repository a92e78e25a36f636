/*
 * Checks UTF-8 and counts its characters. utf8_sequence_length judges one sequence from its lead
 * byte, second byte and any further bytes; the other two functions step through a text with it and
 * differ in what they do on 0.
 */
#include "options/utf8.hpp"

namespace verdict {
namespace {

[[nodiscard]] unsigned byte_at(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

[[nodiscard]] bool is_continuation(unsigned byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The allowed range of the second byte depends on the lead byte; this is what
// rules out overlong forms, surrogates and code points past U+10FFFF.
struct SecondByteRange {
    unsigned low;
    unsigned high;
};

[[nodiscard]] SecondByteRange second_byte_range(unsigned lead) {
    if (lead == 0xE0U) return {0xA0U, 0xBFU};
    if (lead == 0xEDU) return {0x80U, 0x9FU};
    if (lead == 0xF0U) return {0x90U, 0xBFU};
    if (lead == 0xF4U) return {0x80U, 0x8FU};
    return {0x80U, 0xBFU};
}

// 0 marks a byte that cannot start a sequence: a continuation byte, 0xC0, 0xC1, or anything above
// 0xF4.
[[nodiscard]] std::size_t expected_length(unsigned lead) {
    if (lead < 0x80U) return 1;
    if (lead >= 0xC2U && lead <= 0xDFU) return 2;
    if (lead >= 0xE0U && lead <= 0xEFU) return 3;
    if (lead >= 0xF0U && lead <= 0xF4U) return 4;
    return 0;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const unsigned lead = byte_at(text, pos);
    const std::size_t length = expected_length(lead);
    if (length <= 1) return length;
    // Must come before the reads below, which would run past the end of a cut-off sequence.
    if (text.size() - pos < length) return 0;
    const SecondByteRange range = second_byte_range(lead);
    const unsigned second = byte_at(text, pos + 1);
    // ED A0 80, a surrogate, stops here because after ED the second byte may not exceed 9F.
    if (second < range.low || second > range.high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte_at(text, pos + i))) return 0;
    }
    return length;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = utf8_sequence_length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = utf8_sequence_length(text, pos);
        // Stepping one byte past a malformed one keeps the loop moving: 'a', 0xFF, 'b' counts as
        // 3.
        pos += length == 0 ? 1 : length;
        ++count;
    }
    return count;
}

}  // namespace verdict
