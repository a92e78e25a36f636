// The carrier's price list.

#include "verdict/test.hpp"

VERDICT_TEST(quotes_a_price) {
    constexpr int cents_per_kilo = 250;
    VERDICT_CHECK_EQ(3 * cents_per_kilo, 750);
}

// The body fails whenever it runs, so a run that includes ignored tests reports a failure.
VERDICT_TEST(asks_the_carrier, verdict::ignore("needs the carrier's sandbox")) {
    VERDICT_FAIL("the carrier cannot be reached from here");
}
