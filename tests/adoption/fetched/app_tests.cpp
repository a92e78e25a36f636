/*
 * Checks the product for full boxes and for zero boxes.
 */
#include <verdict/test.hpp>

#include "app.hpp"

VERDICT_TEST(counts_the_parcels_of_full_boxes) {
    VERDICT_CHECK_EQ(parcels_in(3, 4), 12);
}

VERDICT_TEST(counts_no_parcels_without_boxes) {
    VERDICT_CHECK_EQ(parcels_in(0, 4), 0);
}
