#include <optional>
#include <stdexcept>
#include <string>

#include "verdict/test.hpp"

namespace {

int parse_digit(char c) {
    if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
    return c - '0';
}

}  // namespace

VERDICT_TEST(digits_parse) {
    VERDICT_CHECK_EQ(parse_digit('7'), 7);
    VERDICT_CHECK_EQ(parse_digit('7'), 7, "a digit reads as its value");
    VERDICT_CHECK_NE(parse_digit('1'), 7);
    VERDICT_CHECK(parse_digit('0') == 0);
    VERDICT_CHECK(parse_digit('9') == 9, "nine is the last digit");
    VERDICT_CHECK_NEAR(parse_digit('1') / 3.0, 0.3333, 1e-4);
    VERDICT_CHECK_THROWS(parse_digit('x'), std::invalid_argument);
    VERDICT_CHECK_THROWS_WITH(parse_digit('x'), std::invalid_argument, "not a digit");
    const std::optional<std::string> label = "pkg-1";
    VERDICT_CHECK_EQ(VERDICT_REQUIRE(label).size(), 5u);
}

VERDICT_TEST(digits_parse_going_on) {
    // Each of these reports a failure and lets the test go on; the test then
    // fails at its end with the first failure's text.
    VERDICT_EXPECT_EQ(parse_digit('2'), 2);
    VERDICT_EXPECT_NE(parse_digit('2'), 3);
    VERDICT_EXPECT(parse_digit('5') > 4);
    VERDICT_EXPECT_NEAR(parse_digit('2') * 0.1, 0.2, 1e-12);
    VERDICT_EXPECT_THROWS(parse_digit(' '), std::invalid_argument);
    VERDICT_EXPECT_THROWS_WITH(parse_digit(' '), std::invalid_argument, "not a digit");
}
