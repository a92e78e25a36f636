/*
 * Checks how tests declared in separate translation units become one sorted list, how a table
 * turns into named rows, and what happens when names clash. The macros here and in the other
 * translation unit register their tests, and registered_tests hands them out together as copies.
 * The messages about bad labels and repeated names are compared whole, and the death tests show
 * the program stopping on a clash. Source positions are part of what is expected, so moving a
 * declaration means changing the expectations too.
 */
#include "verdict/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/order.hpp"
#include "registry/tables.hpp"
#include "verdict/test.hpp"

namespace {

// A death test below names the position of this declaration, so anything added above it must be
// matched there.
VERDICT_TEST(alpha) {}

// "é" is 0xC3 0xA9: after every ASCII name in byte order.
VERDICT_TEST(\u00e9tape) {}

VERDICT_TEST(alpha_2, verdict::should_panic()) {}

std::vector<std::string> names_of(const std::vector<verdict::TestDescriptor>& tests) {
    std::vector<std::string> names;
    for (const auto& test : tests) names.emplace_back(test.name);
    return names;
}

verdict::TestDescriptor declared(std::string_view name, std::string_view path, std::size_t line) {
    verdict::TestDescriptor test;
    test.name = name;
    test.source_path = path;
    test.start_line = line;
    // In a declaration at the left margin the name starts in column 14, after the 13 characters of
    // "VERDICT_TEST(".
    test.start_col = 14;
    return test;
}

TEST(Registry, HandsOutTheTestsOfEveryFileInByteOrderOfName) {
    const auto tests = verdict::registered_tests();
    // Capitals sort before small letters, so Zulu leads and Large comes before small_1 although
    // its row was declared second. A name that begins another, as alpha does alpha_2, comes first.
    EXPECT_EQ(names_of(tests),
              (std::vector<std::string>{"Zulu", "alpha", "alpha_2", "beta", "measures",
                                        "sizes::Large", "sizes::small_1", "\xc3\xa9tape"}));
    // The copies keep what the declarations said.
    EXPECT_TRUE(tests[0].ignore);
    // Only the end of the path is compared, since what precedes it depends on how the build names
    // its sources.
    EXPECT_TRUE(tests[0].source_path.ends_with("tests/registry/registered_elsewhere.cpp"));
    EXPECT_EQ(tests[0].start_line, 7u);
    EXPECT_TRUE(tests[2].expected_failure.expected());
    EXPECT_TRUE(is_benchmark(tests[4].body));
    EXPECT_EQ(std::get<verdict::TestFn>(tests[1].body), std::get<verdict::TestFn>(alpha_test.body));
}

TEST(Registry, ATablesRowsShareItsPositionAndAttributesAndEachBodyGetsItsRow) {
    const auto tests = verdict::registered_tests();
    // These indexes rest on the sorted order checked in the test above.
    const verdict::TestDescriptor& large = tests[5];
    const verdict::TestDescriptor& small = tests[6];
    for (const auto* row : {&large, &small}) {
        EXPECT_TRUE(row->ignore);
        EXPECT_EQ(row->ignore_message, "rows share the table's attributes");
        EXPECT_TRUE(row->source_path.ends_with("tests/registry/registered_elsewhere.cpp"));
        EXPECT_EQ(row->start_line, 24u);
        EXPECT_EQ(row->start_col, 15u);
        // The end column is exclusive: "sizes" starts at 15 and has 5 letters, so it ends at 20.
        EXPECT_EQ(row->end_col, 20u);
    }
    const auto& large_body = std::get<verdict::BoundBody>(large.body);
    const auto& small_body = std::get<verdict::BoundBody>(small.body);
    // The rows share one function, and the context passed to it selects the row.
    EXPECT_EQ(large_body.fn, small_body.fn);
    EXPECT_NE(large_body.context, small_body.context);
    // This runs the table's body for the Large row, whose 2000 grams satisfy its check.
    EXPECT_TRUE(large_body.fn(large_body.context).ok());
}

TEST(TableLabels, GoodLabelsPassAndEachProblemIsNamed) {
    struct Case {
        std::vector<std::string_view> labels;
        std::string problems;
    };
    const std::string at = "error: the table `t` at x.cpp:4:14: ";
    // Rows are counted from 1, and labels differing only in case are distinct. A malformed label
    // is left out of the search for duplicates: the two "x y" rows get a complaint each but none
    // about sharing, while the two `a` rows are reported as a pair.
    const std::vector<Case> cases = {
        {{"a", "Z_9", "_", "a1", "A"}, ""},
        {{}, ""},
        {{"a-b", "a", "a"},
         at + "row 1's label \"a-b\" is not ASCII letters, digits and `_`\n" + at +
             "rows 2 and 3 share the label `a`\n"},
        {{"tab\there", "x y", "x y"},
         at + "row 1's label \"tab\\there\" is not ASCII letters, digits and `_`\n" + at +
             "row 2's label \"x y\" is not ASCII letters, digits and `_`\n" + at +
             "row 3's label \"x y\" is not ASCII letters, digits and `_`\n"},
    };
    for (const Case& c : cases) {
        std::vector<verdict::TableRow> rows;
        for (std::string_view label : c.labels) rows.push_back({std::string(label), nullptr});
        EXPECT_EQ(verdict::table_label_problems(declared("t", "x.cpp", 4), rows), c.problems);
    }
}

TEST(Registry, KeptNamesStayValidWhileMoreAreKept) {
    const std::string_view first = verdict::keep_name("table::first row");
    std::vector<std::string_view> more;
    // A thousand further names would make storage that moves its strings as it grows leave the
    // first view dangling.
    for (int i = 0; i < 1000; ++i) more.push_back(verdict::keep_name("row " + std::to_string(i)));
    EXPECT_EQ(first, "table::first row");
    EXPECT_EQ(more[999], "row 999");
}

}  // namespace

// Here, below the tests whose declarations the death tests name by line.
#include "death_matchers.hpp"

namespace {

using test_support::matches_regex;

TEST(RegistryDeathTest, ADuplicateNameStopsTheProgramNamingBothPositions) {
    // The block runs in a child process, so the extra registration doesn't reach the registry the
    // other tests read.
    EXPECT_EXIT(
        {
            verdict::register_test(declared("alpha", "zz/other.cpp", 3));
            static_cast<void>(verdict::registered_tests());
        },
        testing::ExitedWithCode(101),
        matches_regex("^error: the test name `alpha` is used twice: at [./]*tests/registry/"
                      "registry_tests\\.cpp:14:14 and at zz/other\\.cpp:3:14\n$"));
}

TEST(RegistryDeathTest, ARowNamedAsAnotherTestIsADuplicateName) {
    // The table is called sizes and its row Large, so the joined name equals that of a row
    // registered in the other translation unit.
    EXPECT_EXIT(
        {
            verdict::TestDescriptor table = declared("sizes", "zz/other.cpp", 3);
            table.body = verdict::BoundBody{};
            verdict::register_table(table, {{"Large", nullptr}});
            static_cast<void>(verdict::registered_tests());
        },
        testing::ExitedWithCode(101),
        matches_regex("^error: the test name `sizes::Large` is used twice: at [./]*tests/registry/"
                      "registered_elsewhere\\.cpp:24:15 and at zz/other\\.cpp:3:14\n$"));
}

TEST(DuplicateNames, MessageNamesEveryPositionInOneOrderWhateverTheRegistrationOrder) {
    struct Case {
        std::vector<verdict::TestDescriptor> tests;
        std::string message;
    };
    // Positions are ordered by path in byte order and then by line, so A.cpp precedes a.cpp. Two
    // tests at the very same position are both listed.
    const std::vector<Case> cases = {
        {{declared("b", "x.cpp", 1), declared("a", "x.cpp", 2), declared("ab", "x.cpp", 3)}, ""},
        {{declared("t", "z.cpp", 9), declared("u", "a.cpp", 1), declared("t", "b.cpp", 4)},
         "error: the test name `t` is used twice: at b.cpp:4:14 and at z.cpp:9:14\n"},
        {{declared("t", "a.cpp", 9), declared("t", "a.cpp", 2), declared("t", "A.cpp", 5),
          declared("s", "s.cpp", 1), declared("s", "s.cpp", 1)},
         "error: the test name `s` is used twice: at s.cpp:1:14 and at s.cpp:1:14\n"
         "error: the test name `t` is used 3 times: at A.cpp:5:14, at a.cpp:2:14 and at "
         "a.cpp:9:14\n"},
    };
    for (const Case& c : cases) {
        std::vector<verdict::TestDescriptor> tests = c.tests;
        // Sorting puts equal names side by side before the message is built.
        verdict::sort_by_name(tests);
        EXPECT_EQ(verdict::duplicate_names_message(tests), c.message);
    }
}

}  // namespace
