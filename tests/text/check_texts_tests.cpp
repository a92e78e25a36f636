// The texts of adopters' failures: the operands found in a check's source
// text, and the texts built around them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/failure_texts.hpp"
#include "checks/operands.hpp"

namespace {

using verdict::split_operands;

// Commas inside brackets, string, raw string and character literals must not split, and the digit
// separator in 1'000 must not open a literal.
TEST(Operands, SplitAtTheCommasBetweenArgumentsOnly) {
    struct Case {
        std::string_view arguments;
        std::size_t count;
        // nullopt where the text cannot be cut into count operands, as for "a, b, c" with 2.
        std::optional<std::vector<std::string_view>> operands;
    };
    using V = std::vector<std::string_view>;
    // The count settles what "<" means. Cutting "std::pair<int, int>{1, 2}, p" at the comma
    // between the angle brackets would give three pieces, so for 2 they are taken as a pair. In "a
    // < b, c > d" pairing them would leave one piece, so for 2 they are comparisons.
    const Case cases[] = {
        {"a + 1, f(x)", 2, V{"a + 1", "f(x)"}},
        {"f(a, b), g(c)", 2, V{"f(a, b)", "g(c)"}},
        {"v, std::vector<std::string>{\"a\", \"c\"}", 2,
         V{"v", "std::vector<std::string>{\"a\", \"c\"}"}},
        {"m[{1, 2}], 3", 2, V{"m[{1, 2}]", "3"}},
        {"s, \"a, b\"", 2, V{"s", "\"a, b\""}},
        {"s, \"quote \\\", comma\"", 2, V{"s", "\"quote \\\", comma\""}},
        {"c, ','", 2, V{"c", "','"}},
        {"s, R\"(a, \"b\")\"", 2, V{"s", "R\"(a, \"b\")\""}},
        {"1'000, n", 2, V{"1'000", "n"}},
        // Template arguments, taken as one only when that fits.
        {"std::pair<int, int>{1, 2}, p", 2, V{"std::pair<int, int>{1, 2}", "p"}},
        {"a < b, c > d", 2, V{"a < b", "c > d"}},
        {"a, b, \"why\"", 3, V{"a", "b", "\"why\""}},
        {"a, b, c", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_operands(c.arguments, c.count), c.operands) << c.arguments;
    }
}

// The flag says whether a message follows the condition. Without it the text comes back whole,
// commas included.
TEST(Operands, TheConditionIsAllButTheMessageAfterTheLastComma) {
    EXPECT_EQ(verdict::condition_text("v == T{1, 2}", false), "v == T{1, 2}");
    EXPECT_EQ(verdict::condition_text("v == T{1, 2}, \"a, b\"", true), "v == T{1, 2}");
    // The comma inside why(x, y) is not the one to cut at, as it lies within the message's own
    // parentheses.
    EXPECT_EQ(verdict::condition_text("f<a, b>() == 1, why(x, y)", true), "f<a, b>() == 1");
}

TEST(AdopterTexts, NameTheOperandsAndKeepTheSidesAligned) {
    // "left" is indented by two spaces and "right" by one, so both values start in the same
    // column.
    EXPECT_EQ(verdict::named_comparison_failure("==", "a + 1", "f(x)", "4", "6", std::nullopt),
              "assertion `a + 1 == f(x)` failed\n  left: 4\n right: 6");
    EXPECT_EQ(verdict::named_comparison_failure("<", "n", "3", "5", "3", "few"),
              "assertion `n < 3` failed: few\n  left: 5\n right: 3");
}

// The second argument is the value the condition was expected to have; false wraps the text in !(
// ) so the message states what was asserted.
TEST(AdopterTexts, AConditionShowsItsTextMessageAndSides) {
    const verdict::Sides sides{"1", "2"};
    EXPECT_EQ(verdict::condition_failure("x == y", true, "why", sides),
              "assertion failed: x == y: why\n  left: 1\n right: 2");
    EXPECT_EQ(verdict::condition_failure("x == y", false, std::nullopt, sides),
              "assertion failed: !(x == y)\n  left: 1\n right: 2");
    // Without sides the message stays on one line.
    EXPECT_EQ(verdict::condition_failure("ok()", true, std::nullopt, std::nullopt),
              "assertion failed: ok()");
}

TEST(AdopterTexts, AnExceptionNamesItsTypeAndTheCheckItLeft) {
    EXPECT_EQ(verdict::exception_failure("VERDICT_CHECK(o.value() == 1)",
                                         "std::bad_optional_access", "bad optional access"),
              "`VERDICT_CHECK(o.value() == 1)` threw an exception of type "
              "`std::bad_optional_access`: bad optional access");
    // With no check text the test itself becomes the subject, and a type such as int brings no
    // message, so the text ends after the type.
    EXPECT_EQ(verdict::exception_failure(std::nullopt, "int", std::nullopt),
              "the test threw an exception of type `int`");
}

TEST(AdopterTexts, AMatcherSaysWhatWasLookedForAndInWhat) {
    using Kind = verdict::TextMatcher::Kind;
    // Pattern and text are both shown in quoted form, which makes the final line feed of "North\n"
    // visible.
    EXPECT_EQ(
        verdict::match_failure("label", {Kind::StartsWith, "De\"pot"}, "North\n", std::nullopt),
        "expected `label` to start with \"De\\\"pot\"\n  text: \"North\\n\"");
    // The last argument carries the regular expression's error, and the message then reports the
    // invalid pattern instead of a failed match.
    EXPECT_EQ(verdict::match_failure("s", {Kind::Matches, "("}, "x", "unbalanced"),
              "expected `s` to match the regular expression \"(\", but the regular expression "
              "is invalid: unbalanced\n  text: \"x\"");
}

}  // namespace
