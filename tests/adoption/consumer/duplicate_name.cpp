// Declares a name that parcels_tests.cpp declares too: the program refuses to start.

#include "verdict/test.hpp"

VERDICT_TEST(parses_a_parcel_count) {}
