// Failures as an adopter's program (verdict::main) reports them; the manual's
// table of failure texts (docs/failure-texts.md) is held to this suite's
// output, case by case.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "verdict/context.hpp"
#include "verdict/matchers.hpp"
#include "verdict/test.hpp"

namespace parcels {

int twice(int weight) {
    return 2 * weight;
}

// A library function that a test is named after, brought in by a using-directive.
template <class T>
T weigh(T grams) {
    return grams / 1000;
}

}  // namespace parcels

using namespace parcels;

VERDICT_TEST(weigh) {
    VERDICT_CHECK_EQ(weigh(3000), 3);
    VERDICT_CHECK_EQ(weigh<double>(1500.0), 1.5);
}

// Commas inside braces reach every check as written.
struct Shelf {
    std::vector<int> weights;
    [[nodiscard]] int at(std::size_t index) const { return weights.at(index); }
};

VERDICT_TEST(braces_in_every_check) {
    VERDICT_CHECK_EQ(Shelf{{1, 2}}.at(1), 2);
    VERDICT_CHECK_NE(std::vector<int>{1, 2}, std::vector<int>{2, 1});
    VERDICT_CHECK_LT(Shelf{{1, 2}}.at(0), Shelf{{1, 2}}.at(1), "ordered");
    VERDICT_CHECK(Shelf{{1, 2}}.weights == std::vector<int>{1, 2}, "both");
    VERDICT_CHECK_FALSE(std::vector<int>{1, 2}.empty());
    VERDICT_CHECK_NEAR(Shelf{{1, 2}}.at(0) * 1.0, 1.0, 1e-9);
    VERDICT_CHECK_THROWS(Shelf{{1, 2}}.at(5), std::out_of_range);
    // A text of the suite's own: vector::at words its text as each library does.
    VERDICT_CHECK_THROWS_WITH(throw std::out_of_range(std::string{"no weight 3", 11}),
                              std::out_of_range, "no weight 3");
    VERDICT_CHECK_NO_THROW(Shelf{{1, 2}}.at(1));
    VERDICT_CHECK_THROWS_ANY(Shelf{{1, 2}}.at(9));
    VERDICT_CHECK_THAT(std::string{"a", 1}, verdict::contains("a"));
    VERDICT_REQUIRE(std::optional<std::vector<int>>{std::vector<int>{1, 2}});
}

VERDICT_TEST(equality_with_expressions) {
    const int stocked = 3;
    VERDICT_CHECK_EQ(stocked + 1, twice(stocked));
}

VERDICT_TEST(condition_with_message) {
    const int stocked = 4;
    const int ordered = 7;
    VERDICT_CHECK(stocked >= ordered, "enough stock for the order");
}

VERDICT_TEST(scoped_context) {
    const std::vector<int> weights = {250, 900, 1200};
    VERDICT_SCOPED_TRACE("weighing the morning's parcels");
    for (std::size_t index = 0; index < weights.size(); ++index) {
        VERDICT_INFO("one parcel at a time");
        VERDICT_CAPTURE(index, weights[index]);
        VERDICT_CHECK(weights[index] < 1000);
    }
}

VERDICT_TEST(text_matcher) {
    const std::string label = "Depot North, bay 4";
    VERDICT_CHECK_THAT(label, verdict::contains("Depot South"));
}

VERDICT_TEST(comma_inside_braces) {
    const std::vector<std::string> names = {"a", "b"};
    VERDICT_CHECK(names == std::vector<std::string>{"a", "c"});
}

VERDICT_TEST(condition_false) {
    const std::vector<int> parcels = {1};
    VERDICT_CHECK_FALSE(parcels.size() == 1);
}

VERDICT_TEST(escaping_exception) {
    throw std::runtime_error("carrier unreachable");
}

// Throws for a shelf the depot does not have, with a text of its own.
int shelf_weight(int shelf) {
    if (shelf > 3) throw std::out_of_range("no shelf " + std::to_string(shelf));
    return 10 * shelf;
}

VERDICT_TEST(exception_inside_check) {
    VERDICT_CHECK(shelf_weight(7) == 70);
}
