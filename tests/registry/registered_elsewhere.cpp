// Tests registered by another translation unit than the one that reads them.

#include "verdict/test.hpp"

VERDICT_TEST(beta) {}

VERDICT_TEST(Zulu, verdict::ignore("upper case sorts first")) {}

VERDICT_BENCH(measures) {
    b.iter([] {});
}
