// Checks and tests laid out as people write them: arguments over several
// lines, a space before the parenthesis, deep indents. Each failing test
// fails once, at the line marked "@name" (whose first "VERDICT_" is where
// the report must point); positions_e2e_tests reads them.

#include <optional>
#include <stdexcept>
#include <string>

#include "verdict/context.hpp"
#include "verdict/matchers.hpp"
#include "verdict/test.hpp"
#include "verdict/typed.hpp"

namespace {

int parcels() {
    return 3;
}

struct Depot {
    int crates = 2;
};

}  // namespace

// The layout is what is tested.
// clang-format off
VERDICT_TEST(equality_over_lines) {
    VERDICT_CHECK_EQ(  // @equality_over_lines
        parcels(),
        4,
        "parcels counted");
}

VERDICT_TEST(condition_after_a_space) {
        VERDICT_CHECK (parcels() == 4,  // @condition_after_a_space
                       "three parcels");
}

VERDICT_TEST(ordering_over_lines) {
    VERDICT_EXPECT_LT(parcels(),  // @ordering_over_lines
                      2);
}

VERDICT_TEST(required_value_over_lines) {
    const std::optional<int> missing;
    static_cast<void>(VERDICT_REQUIRE(  // @required_value_over_lines
        missing));
}

VERDICT_TEST(failure_over_lines) {
    VERDICT_FAIL(  // @failure_over_lines
        std::string("given up"));
}

VERDICT_TEST(text_match_over_lines) {
    VERDICT_CHECK_THAT(std::string("parcel"),  // @text_match_over_lines
                       verdict::starts_with("crate"));
}

VERDICT_TEST(nearness_over_lines) {
    VERDICT_CHECK_NEAR(1.0,  // @nearness_over_lines
                       2.0,
                       0.5);
}

VERDICT_TEST(thrown_type_over_lines) {
    VERDICT_CHECK_THROWS(static_cast<void>(parcels()),  // @thrown_type_over_lines
                         std::runtime_error);
}

VERDICT_TEST(nothing_thrown_over_lines) {
    VERDICT_CHECK_NO_THROW(  // @nothing_thrown_over_lines
        throw std::runtime_error("lost"));
}

VERDICT_TEST(trace_over_lines) {
    VERDICT_SCOPED_TRACE(  // @trace_over_lines
        "in the depot");
    VERDICT_FAIL("traced");
}

// Where a test's name stands when attributes follow it on other lines.
VERDICT_TEST(named_over_lines,
             verdict::ignore("laid out over lines")) {}

VERDICT_FIXTURE_TEST(fixture_named_over_lines,
                     Depot) {}

VERDICT_TYPED_TEST(typed_named_over_lines,
                   verdict::types<int>) {}
// clang-format on
