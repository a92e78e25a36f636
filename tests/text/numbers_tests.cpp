/*
 * Checks how numbers are written: durations as seconds, doubles with a fixed number of decimals,
 * and single hex digits. Each part pairs chosen or exhaustive values with an independent measure,
 * either std::stod reading the text back or snprintf printing the same value. The random
 * generators have fixed seeds.
 */
#include "text/numbers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct SecondsCase {
    std::chrono::nanoseconds duration;
    std::string expected;
};

TEST(AppendSeconds, ShortestRoundTripFormWithoutExponent) {
    // The text is the shortest that reads back to the computed double, not the exact decimal. For
    // 1s + 9962103ns the sum of 1.0 and 0.009962103 is not the double nearest to 1.009962103,
    // hence the digits ending in 29999999.
    const std::vector<SecondsCase> cases = {
        {0ns, "0"},
        {3s, "3"},
        {1500ms, "1.5"},
        {12300us, "0.0123"},
        {1ns, "0.000000001"},
        {10us, "0.00001"},
        {1500ns, "0.0000015"},
        {1s + 1ns, "1.000000001"},
        {1s + 9962103ns, "1.0099621029999999"},
        {100000s, "100000"},
        {1000000000s, "1000000000"},
        {123456789s + 12345678ns, "123456789.01234567"},
        {std::chrono::nanoseconds::max(), "9223372036.854776"},
    };
    for (const auto& [duration, expected] : cases) {
        std::string out = "x";
        verdict::append_seconds(out, duration);
        EXPECT_EQ(out, "x" + expected) << duration.count() << "ns";
    }
}

TEST(AppendSeconds, ReadsBackToTheSameDouble) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 10000; ++i) {
        // Shifting by 1 to 63 bits spreads the values from 0 or 1 up to the full positive range.
        // The shift is at least 1, so the result never turns negative.
        const auto nanos = static_cast<std::int64_t>(random() >> (1 + random() % 63));
        const std::chrono::nanoseconds duration(nanos);
        std::string out;
        verdict::append_seconds(out, duration);
        // Only digits and a point are allowed, which rules out an exponent even for one
        // nanosecond.
        ASSERT_EQ(out.find_first_not_of("0123456789."), std::string::npos) << out;
        // Whole seconds and remainder are converted apart and then added: 1500000000 gives 1 +
        // 0.5. Dividing the full count at once could round differently.
        const double expected = static_cast<double>(nanos / 1'000'000'000) +
                                static_cast<double>(nanos % 1'000'000'000) / 1e9;
        ASSERT_EQ(std::stod(out), expected) << out;
    }
}

struct FixedCase {
    double value;
    int decimals;
    std::string expected;
};

TEST(AppendFixed, RoundsAsPrintf) {
    // Rounding follows the stored double: 0.005 lies just above its decimal form and gives 0.01,
    // while 2.675 lies just below and gives 2.67. 2.5 is an exact tie and goes to the even 2.
    const std::vector<FixedCase> cases = {
        {0.0, 2, "0.00"},         {0.0125, 3, "0.013"},
        {0.0125, 2, "0.01"},      {0.005, 2, "0.01"},
        {2.675, 2, "2.67"},       {2.5, 0, "2"},
        {123.4567, 3, "123.457"}, {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& [value, decimals, expected] : cases) {
        std::string out;
        verdict::append_fixed(out, value, decimals);
        EXPECT_EQ(out, expected) << value;
    }

    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> values(0.0, 1000.0);
    for (int i = 0; i < 10000; ++i) {
        const double value = values(random);
        const int decimals = static_cast<int>(random() % 4);
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
        std::string out;
        verdict::append_fixed(out, value, decimals);
        ASSERT_EQ(out, printed);
    }
}

TEST(HexDigit, AgreesWithPrintfForEveryNibbleInBothCases) {
    // Running to 63 shows that only the low four bits count: 17 must give the digit 1.
    for (unsigned value = 0; value < 64; ++value) {
        char lower[4];
        char upper[4];
        std::snprintf(lower, sizeof lower, "%x", value % 16);
        std::snprintf(upper, sizeof upper, "%X", value % 16);
        EXPECT_EQ(verdict::hex_digit(value), lower[0]) << value;
        EXPECT_EQ(verdict::hex_digit(value, true), upper[0]) << value;
    }
}

}  // namespace
