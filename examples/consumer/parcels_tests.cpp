// Parcel counts as written on delivery notes.

#include <charconv>
#include <optional>
#include <string_view>

#include "verdict/test.hpp"

namespace {

std::optional<int> parse_parcel_count(std::string_view text) {
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The end check rejects trailing text: "12x" parses 12 but stops before the x. Empty input and
    // numbers too large for int set the error instead.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return count;
}

}  // namespace

VERDICT_TEST(parses_a_parcel_count) {
    VERDICT_CHECK_EQ(parse_parcel_count("12"), std::optional<int>(12));
}

VERDICT_TEST(rejects_a_blank_count, verdict::should_panic("no parcel count")) {
    // Blank text yields nullopt, and the failure message contains the expected "no parcel count".
    VERDICT_CHECK(parse_parcel_count("").has_value(), "no parcel count on the note");
}
