/*
 * Checks trimming and count wording against small tables of exact results.
 */
#include "text/words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Trim, DropsCLocaleWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The NUL entry passes its length, as a view built from the bare literal would end at the
    // first NUL and be empty.
    const Case cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"word", "word"},
        {"  two words\t", "two words"},
        {"\r\na b\n", "a b"},
        // Not white space in the C locale: kept.
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(verdict::trim(text), expected) << ::testing::PrintToString(std::string(text));
    }
}

// The whole number decides, not its last digit: 11 takes the plural, and so does 0.
TEST(Counted, PluralUnlessExactlyOne) {
    EXPECT_EQ(verdict::counted(0, "test"), "0 tests");
    EXPECT_EQ(verdict::counted(1, "test"), "1 test");
    EXPECT_EQ(verdict::counted(2, "benchmark"), "2 benchmarks");
    EXPECT_EQ(verdict::counted(11, "test"), "11 tests");
}

}  // namespace
