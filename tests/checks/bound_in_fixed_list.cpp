// A fixed list that holds a bound body (as a table's row has) beside a plain
// test: the run stops before any test.

#include <array>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(plain) {}

static verdict::BodyResult row_body(const void*) {
    return verdict::BodyResult::success();
}

static constexpr verdict::TestDescriptor bound_row_test =
    verdict::detail::describe("bound::row", "VERDICT_TEST", VERDICT_HERE, {},
                              verdict::TestKind::Unit, verdict::BoundBody{&row_body, nullptr});

int main(int argc, char** argv) {
    static constexpr std::array tests{&bound_row_test, &plain_test};
    verdict::test_main_static(argc, argv, tests);
}
