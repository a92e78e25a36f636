// Failures as an adopter's program (verdict::main) reports them; the manual's
// table of failure texts (docs/failure-texts.md) is held to this suite's
// output, case by case.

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

VERDICT_TEST(exception_inside_check) {
    const std::optional<int> none;
    VERDICT_CHECK(none.value() == 1);
}
