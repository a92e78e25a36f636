/*
 * Multiplies two int counts and returns the product.
 */
#include "app.hpp"

int parcels_in(int boxes, int per_box) {
    return boxes * per_box;
}
