/*
 * Checks how decimal text becomes an unsigned 64-bit number or a reason for refusal. The cases go
 * through parse_decimal, with and without a maximum of their own, and compare the whole variant,
 * so a wrong reason fails just as a wrong value does. The wording of the reasons is checked apart
 * from the parsing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "options/number.hpp"

namespace verdict {
namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

struct NumberCase {
    std::string text;
    std::variant<std::uint64_t, NumberError> expected;
};

// Only text without a single character counts as empty; a lone sign is an invalid digit. In the
// mixed cases the nines pass the maximum before the x is reached, and a leading x is met before
// any nine.
TEST(ParseDecimal, AcceptsDigitsWithOptionalPlusAndReportsTheFirstFault) {
    const NumberCase cases[] = {
        {"0", std::uint64_t{0}},
        {"42", std::uint64_t{42}},
        {"+12", std::uint64_t{12}},
        {"000123", std::uint64_t{123}},
        {"18446744073709551615", u64_max},
        {"18446744073709551616", NumberError::TooLarge},
        {"99999999999999999999999", NumberError::TooLarge},
        {"", NumberError::Empty},
        {"+", NumberError::InvalidDigit},
        {"++1", NumberError::InvalidDigit},
        {"-1", NumberError::InvalidDigit},
        {"-", NumberError::InvalidDigit},
        {" 1", NumberError::InvalidDigit},
        {"1 ", NumberError::InvalidDigit},
        {"12a", NumberError::InvalidDigit},
        {"0x10", NumberError::InvalidDigit},
        {"1.5", NumberError::InvalidDigit},
        // Read left to right: whichever fault comes first is the reason.
        {"99999999999999999999x", NumberError::TooLarge},
        {"x99999999999999999999", NumberError::InvalidDigit},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_decimal(text), expected) << "input: \"" << text << "\"";
    }
}

TEST(ParseDecimal, HonoursASmallerMaximum) {
    // The maximum is inclusive: 255 passes under 255 and 256 does not.
    EXPECT_EQ(parse_decimal("255", 255), (std::variant<std::uint64_t, NumberError>{255U}));
    EXPECT_EQ(parse_decimal("256", 255),
              (std::variant<std::uint64_t, NumberError>{NumberError::TooLarge}));
    // Even a first digit can be too large.
    EXPECT_EQ(parse_decimal("5", 3),
              (std::variant<std::uint64_t, NumberError>{NumberError::TooLarge}));
    EXPECT_EQ(parse_decimal("0", 0), (std::variant<std::uint64_t, NumberError>{0U}));
}

TEST(NumberErrorText, GivesEachReasonItsWording) {
    EXPECT_EQ(number_error_text(NumberError::Empty), "cannot parse integer from empty string");
    EXPECT_EQ(number_error_text(NumberError::InvalidDigit), "invalid digit found in string");
    EXPECT_EQ(number_error_text(NumberError::TooLarge), "number too large to fit in target type");
}

}  // namespace
}  // namespace verdict
