/*
 * Pins down how bytes that may not be UTF-8 turn into valid text, with U+FFFD put in for each
 * malformed part. Tables of hand-picked bytes fix the exact output, the validity verdict and the
 * character count, while seeded random input checks properties that must hold for whatever bytes
 * come up. The one-shot decode_lossy is the yardstick for the streaming decoder, which must give
 * the same bytes however its input is cut.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string input;
    std::string expected;
};

const std::string R = "\uFFFD";  // the replacement character

TEST(DecodeLossy, ReplacesEachMaximalIllFormedSubpart) {
    // A malformed part is the longest run that could still have begun a valid sequence, or else a
    // single byte. In the long mixed case F1 80 80, E1 80 and C2 give one mark each, the 80 after
    // b another, and 80 BF two.
    const std::vector<DecodeCase> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"nul\0inside"s, "nul\0inside"s},
        {"\u00e9\u65e5\U0001F600\U0010FFFF", "\u00e9\u65e5\U0001F600\U0010FFFF"},
        {"\xF0\x9F\x98", R},               // truncated four-byte sequence
        {"\xF0\x9F\x98"s + "A", R + "A"},  // ... followed by more text
        {"\xE2\x82"s + "\u20AC", R + "\u20AC"},
        {"\xC0\x80", R + R},                  // overlong lead bytes are never valid
        {"\xE0\x80\x80", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF5\xFF", R + R},
        {"\x80\xBF", R + R},  // stray continuation bytes
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"0123456789abcdef\xFF"s + "0123456789", "0123456789abcdef" + R + "0123456789"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(verdict::decode_lossy(input), expected) << "input: " << input;
        // Replacing a malformed part changes the bytes, so an input is valid exactly when decoding
        // leaves it as it was.
        EXPECT_EQ(verdict::utf8::is_valid(input), input == expected) << "input: " << input;
    }
}

TEST(DecodeAt, RoundTripsEveryScalarValue) {
    std::string encoded;
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        // Surrogates are not scalar values and have no valid UTF-8 form.
        if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
        // append_code_point adds to the end while decode_at reads from offset 0, so leftovers
        // would be decoded instead.
        encoded.clear();
        verdict::utf8::append_code_point(encoded, code_point);
        const auto decoded = verdict::utf8::decode_at(encoded, 0);
        ASSERT_TRUE(decoded.valid) << std::hex << static_cast<std::uint32_t>(code_point);
        ASSERT_EQ(decoded.code_point, code_point);
        ASSERT_EQ(decoded.length, encoded.size());
    }
}

TEST(DecodeLossy, OutputIsValidAndStable) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 24);
    for (int i = 0; i < 5000; ++i) {
        std::string input;
        for (int n = length(random); n > 0; --n) {
            // Half the bytes non-ASCII so that sequences of every kind form.
            const int b = byte(random);
            // Maps 128 to 0x88, 239 to 0xF7 and 240 back to 0x80, so bytes from 0xF8 up never
            // occur.
            input += static_cast<char>(b < 128 ? b : 0x80 + (b % 0x78));
        }
        const std::string once = verdict::decode_lossy(input);
        ASSERT_TRUE(verdict::utf8::is_valid(once));
        // U+FFFD is itself valid, so a second pass must find nothing to replace.
        ASSERT_EQ(verdict::decode_lossy(once), once);
    }
}

TEST(LossyDecoder, PiecesSplitAnywhereDecodeAsTheWhole) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 7);
    // Holds fragments of é, € and 😀, so characters form or break by chance as neighbours meet. The
    // index range 0 to 7 above must match the number of entries.
    const std::string alphabet[] = {"a",    "\xC3",     "\xA9",     "\xE2\x82",
                                    "\xAC", "\xF0\x9F", "\x98\x80", "\xFF"};
    for (int i = 0; i < 20000; ++i) {
        std::string input;
        for (int n = 0; n < 12; ++n) input += alphabet[byte(random)];
        std::uniform_int_distribution<std::size_t> cut(0, input.size());
        std::size_t first = cut(random);
        std::size_t second = cut(random);
        // Without the order, second - first would wrap around, as both are unsigned. Equal cuts
        // are fine and feed an empty piece.
        if (first > second) std::swap(first, second);
        std::string streamed;
        verdict::LossyDecoder decoder;
        decoder.feed(std::string_view(input).substr(0, first), streamed);
        decoder.feed(std::string_view(input).substr(first, second - first), streamed);
        decoder.feed(std::string_view(input).substr(second), streamed);
        // Input may end in E2 82, and only this call tells the decoder that no AC will follow.
        decoder.finish(streamed);
        ASSERT_EQ(streamed, verdict::decode_lossy(input)) << ::testing::PrintToString(input);
    }
}

TEST(Utf8, TellsWellFormedTextFromMalformedBytes) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},          // é
        {"\xE2\x82\xAC", true},      // €
        {"\xF0\x9D\x84\x9E", true},  // 𝄞
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xFF", false},
        {"\x80", false},              // lone continuation byte
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"ok\xE2\x82\xACok\xC3", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(verdict::utf8::is_valid(text), valid) << ::testing::PrintToString(text);
    }
}

TEST(Utf8, CountsCharactersWithEachMalformedPartAsOne) {
    EXPECT_EQ(verdict::utf8::length("abc"), 3U);
    EXPECT_EQ(verdict::utf8::length("\xC3\xA9t\xC3\xA9"), 3U);
    // The literal is split because a hex escape takes in every hex digit after it, so b would join
    // \xFE.
    EXPECT_EQ(verdict::utf8::length("a\xFF\xFE"
                                    "b"),
              4U);
    EXPECT_EQ(verdict::utf8::length("\xE2\x82"), 1U);  // one cut-short sequence
}

}  // namespace
