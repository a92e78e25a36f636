// Tests registered by another translation unit than the one that reads them.

#include "verdict/test.hpp"

VERDICT_TEST(beta) {}

VERDICT_TEST(Zulu, verdict::ignore("upper case sorts first")) {}

VERDICT_BENCH(measures) {
    b.iter([] {});
}

namespace {

struct Size {
    const char* label;
    int grams;
};

constexpr Size size_rows[] = {{"small_1", 250}, {"Large", 2000}};

}  // namespace

VERDICT_TABLE(sizes, size_rows, verdict::ignore("rows share the table's attributes")) {
    VERDICT_CHECK(row.grams > 0, "a size weighs something");
}
