// The tests of a small project that uses verdict as its test runner.

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

// A parcel count as written on a delivery note: digits only.
std::optional<int> parse_parcel_count(std::string_view text) {
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return count;
}

}  // namespace

VERDICT_TEST(parses_a_parcel_count) {
    VERDICT_CHECK_EQ(parse_parcel_count("12"), std::optional<int>(12));
}

VERDICT_TEST(rejects_a_blank_count, verdict::should_panic("no parcel count")) {
    const std::optional<int> count = parse_parcel_count("");
    VERDICT_CHECK(count.has_value(), "no parcel count on the note");
}

VERDICT_TEST(asks_the_carrier, verdict::ignore("needs the carrier's sandbox")) {
    VERDICT_FAIL("the carrier cannot be reached from here");
}

int main(int argc, char** argv) {
    static constexpr std::array tests{
        &asks_the_carrier_test,
        &parses_a_parcel_count_test,
        &rejects_a_blank_count_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
