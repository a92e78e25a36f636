// Relational checks, equality within ULPs, checks on throwing at all,
// messages built with <<, and conditions taken apart.

#include <stdexcept>
#include <string>
#include <vector>

#include "verdict/test.hpp"

namespace {

int parse_count(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("no digits");
    return std::stoi(text);
}

}  // namespace

VERDICT_TEST(more_checks) {
    const int stocked = 12;
    VERDICT_CHECK_LT(stocked, 20);
    VERDICT_CHECK_LE(stocked, 12);
    VERDICT_CHECK_GT(stocked, 3, "a full shelf");
    VERDICT_CHECK_GE(stocked, 12u);
    VERDICT_CHECK_FLOAT_EQ(0.1 + 0.2, 0.3);  // within 4 ULPs
    VERDICT_CHECK_FLOAT_EQ(1.0f / 3, 0.33333334f, 1);
    VERDICT_CHECK_NO_THROW(parse_count("7"));
    VERDICT_CHECK_THROWS_ANY(parse_count(""));
    VERDICT_CHECK_EQ(parse_count("12"), stocked,
                     verdict::Message() << "shelf " << 4 << " of " << 9);

    // Without a message, a comparison shows both sides when it fails.
    const std::string carrier = "post";
    VERDICT_CHECK(carrier == "post");
    VERDICT_CHECK(stocked + 1 > 12);
    // Values without a printed form (iterators) show their type's name.
    const std::vector<int> shelf = {3};
    VERDICT_CHECK(shelf.begin() != shelf.end());
}
