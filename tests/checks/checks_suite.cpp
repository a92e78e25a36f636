// A suite whose reports the checks' end-to-end tests read byte for byte. A
// comment "@name" marks the line of a check they name by position.

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "verdict/main.hpp"
#include "verdict/test.hpp"
#include "verdict/thread.hpp"

namespace shop {
enum class Colour { Red, Green };
}  // namespace shop

namespace {

using shop::Colour;

// Code under test that runs callbacks and swallows whatever they throw.
template <class F>
void run_callback(F&& callback) {
    // The catch-all ends any exception here, so the caller gets no sign that the callback stopped
    // early.
    try {
        callback();
    } catch (...) {
    }
}

struct Money {
    long cents;
    friend bool operator==(const Money&, const Money&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Money& money) {
        return out << money.cents / 100 << '.' << money.cents % 100 << " EUR";
    }
};

}  // namespace

VERDICT_TEST(swallowed_failure_still_fails) {
    // The comparison is 2 against 3. Whatever the failed check throws ends in run_callback and the
    // body goes on, so the failed status cannot depend on an exception reaching the runner.
    run_callback([] { VERDICT_CHECK_EQ(1 + 1, 3, "inside a callback"); });  // @swallowed
    std::cout << "the test went on after its callback\n";
}

VERDICT_TEST(going_on_failure_then_pass_still_fails) {
    VERDICT_EXPECT_EQ(std::string("a"), std::string("b"));  // @expect_eq
    // These two checks pass after a failure, so a later pass must not clear what was already
    // recorded.
    VERDICT_CHECK_EQ(2, 2);
    VERDICT_EXPECT_NE(2, 3);
    VERDICT_EXPECT(1 > 2);  // @expect_condition
    std::cout << "went on to the end\n";
}

// The expected text matches only the later message, so the outcome turns on which of the two
// failures is taken as the payload.
VERDICT_TEST(payload_is_the_first_failure, verdict::should_panic("second")) {
    VERDICT_EXPECT(false, "first");
    VERDICT_FAIL("second");
}

VERDICT_TEST(check_names_its_condition) {
    const int items = 2;
    VERDICT_CHECK(items > 3);  // @condition
}

VERDICT_TEST(values_of_common_types) {
    // In binary doubles the sum is 0.30000000000000004, so the two sides differ only in their last
    // digits and a short rendering would show them as equal.
    VERDICT_EXPECT_EQ(0.1 + 0.2, 0.3);                                       // @double
    VERDICT_EXPECT_EQ('\'', 'a');                                            // @char
    VERDICT_EXPECT_EQ(std::tuple(1, true), std::tuple(1, false));            // @tuple
    // Colour has no stream operator and a scoped enum does not convert to int, so the report needs
    // another way to show it.
    VERDICT_EXPECT_EQ(Colour::Red, Colour::Green);                           // @enum
    // Money brings its own stream operator: 1250 cents gives 12 and 50, printed as "12.50 EUR".
    VERDICT_EXPECT_EQ(Money{1250}, Money{1205});                             // @streamed
    VERDICT_EXPECT_EQ(std::optional<double>(), std::optional<double>(2.5));  // @optional
}

static int parse_digit(char c) {
    if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
    // The standard keeps the digits contiguous, so '7' - '0' is 7.
    return c - '0';
}

VERDICT_TEST(near_and_throws) {
    VERDICT_CHECK_NEAR(0.1 + 0.2, 0.3, 1e-12);
    // The distance is 0.25, twice the tolerance, and all three numbers are exact in binary, so
    // rounding plays no part.
    VERDICT_EXPECT_NEAR(1.5, 1.25, 0.125);  // @near
    VERDICT_CHECK_THROWS(parse_digit('x'), std::invalid_argument);
    // std::invalid_argument derives from std::exception, so naming the base class matches too.
    VERDICT_CHECK_THROWS(parse_digit('x'), std::exception);
    VERDICT_CHECK_THROWS_WITH(parse_digit('x'), std::invalid_argument, "not a digit");
    VERDICT_EXPECT_THROWS(parse_digit('7'), std::invalid_argument);                // @nothing
    // std::out_of_range and std::invalid_argument are siblings under std::logic_error, so neither
    // matches the other.
    VERDICT_EXPECT_THROWS(parse_digit('x'), std::out_of_range);                    // @other
    // "digit" is only part of the thrown text, "not a digit", which the check above gives in full.
    VERDICT_EXPECT_THROWS_WITH(parse_digit('x'), std::invalid_argument, "digit");  // @what
    VERDICT_CHECK_THROWS(throw 3, int);
    // The inner failure is not an int, and it must not count as the expected exception. This ends
    // the test, so the line below is never printed.
    VERDICT_CHECK_THROWS(VERDICT_FAIL("a failed check is not what is expected"), int);  // @inner
    std::cout << "not reached\n";
}

VERDICT_TEST(skips_at_run_time) {
    VERDICT_SKIP("no network here");
    VERDICT_FAIL("not reached");
}

VERDICT_TEST(skip_after_failure_stays_failed) {
    // The failure is recorded before the skip, and the skip must not replace it.
    VERDICT_EXPECT_EQ(1, 2);  // @before_skip
    VERDICT_SKIP("too late");
}

VERDICT_TEST(failure_on_a_verdict_thread) {
    verdict::thread worker([] { VERDICT_CHECK_EQ(1, 2, "on the worker"); });  // @worker
    worker.join();
    // This passes on the test's own thread, so the test's failure can come only from the worker.
    VERDICT_CHECK_EQ(3, 3);
    std::cout << "the test's own thread went on\n";
}

VERDICT_TEST(passes) {
    // Nothing joins here, so the worker is left to the destructor of verdict::thread when the body
    // ends.
    verdict::thread worker([](int value) { VERDICT_CHECK_EQ(value, 4); }, 4);
}

int main(int argc, char** argv) {
    // Each entry is the test's name with _test added, in alphabetical order. The array is static,
    // so the pointers and their storage last for the whole run.
    static constexpr std::array tests{
        &check_names_its_condition_test,
        &failure_on_a_verdict_thread_test,
        &going_on_failure_then_pass_still_fails_test,
        &near_and_throws_test,
        &passes_test,
        &payload_is_the_first_failure_test,
        &skip_after_failure_stays_failed_test,
        &skips_at_run_time_test,
        &swallowed_failure_still_fails_test,
        &values_of_common_types_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
