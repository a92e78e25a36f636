// Tests that carry tags, and a table whose fixture is built from its row;
// read by the checks' end-to-end tests and, discovered, by the adoption tests.

#include <string>
#include <string_view>

#include "verdict/test.hpp"

namespace {

struct Parcel {
    std::string_view label;
    int grams;
};

constexpr Parcel parcels[] = {{"light", 120}, {"heavy", 25'000}};

// Reads its row in its constructor: it has no other.
class Scale {
  public:
    explicit Scale(const Parcel& parcel) : reading_(parcel.grams), from_(parcel.label) {}

  protected:
    int reading_;
    std::string_view from_;
};

// Has both: the row's constructor is the one taken.
class Shelf {
  public:
    Shelf() = default;
    explicit Shelf(const Parcel& parcel) : holds_(parcel.label) {}

  protected:
    std::string_view holds_ = "nothing";
};

}  // namespace

VERDICT_FIXTURE_TABLE(weighs_its_row, Scale, parcels, verdict::tags("rows")) {
    VERDICT_CHECK_EQ(from_, row.label);
    VERDICT_CHECK_EQ(reading_, row.grams);
}

VERDICT_FIXTURE_TABLE(shelves_its_row, Shelf, parcels) {
    VERDICT_CHECK_EQ(holds_, row.label);
}

VERDICT_TEST(reads_the_store, verdict::tags("db")) {}

VERDICT_TEST(syncs_the_store, verdict::tags("db net.remote")) {}

VERDICT_TEST(pings_the_depot, verdict::tags("net.remote slow-ish")) {}

VERDICT_TEST(untagged) {}
