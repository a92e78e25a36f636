// Every way to declare a test, and the attributes that change how it runs.

#include <optional>
#include <stdexcept>
#include <vector>

#include "verdict/test.hpp"

VERDICT_TEST(plain) {
    std::vector<int> counts{3, 1, 2};
    VERDICT_CHECK_NE(counts.size(), std::size_t{0}, "some counts");
}

// Passes only by failing; with a text, the failure text must contain it.
VERDICT_TEST(rejects_a_negative_count, verdict::should_panic("negative")) {
    const int count = -1;
    VERDICT_CHECK(count >= 0, "a negative count");
}

// An exception that escapes is a failure too, so this one is expected.
VERDICT_TEST(throws_on_bad_input, verdict::should_panic()) {
    throw std::invalid_argument("bad input");
}

// Runs only with --ignored or --include-ignored.
VERDICT_TEST(talks_to_the_carrier, verdict::ignore("needs the carrier's sandbox")) {
    VERDICT_FAIL("no sandbox here");
}

// A benchmark: measured with --bench, otherwise run once as a plain test.
VERDICT_BENCH(sums_a_thousand) {
    b.iter([] {
        long sum = 0;
        for (int i = 0; i < 1000; ++i) sum += i;
        return sum;
    });
}

VERDICT_TEST(requires_a_value) {
    const std::optional<int> found = 7;
    const int value = VERDICT_REQUIRE(found);
    VERDICT_CHECK_EQ(value, 7);
}
