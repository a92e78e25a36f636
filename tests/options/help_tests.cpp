#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "options/help.hpp"

namespace verdict {
namespace {

const std::string indent(24, ' ');

// --- the row layout, on rows of our own ---

TEST(HelpRow, PadsAShortOptionPartToColumn24) {
    EXPECT_EQ(help_row(std::nullopt, "ab", "", "Desc"), "        --ab            Desc");
    EXPECT_EQ(help_row('x', "ex", "", "Desc"), "    -x, --ex            Desc");
    EXPECT_EQ(help_row('y', "", "VAL", "Desc"), "    -y VAL              Desc");
    EXPECT_EQ(help_row('y', "", "", "Desc"), "    -y                  Desc");
    EXPECT_EQ(help_row(std::nullopt, "ab", "N", "Desc"), "        --ab N          Desc");
}

TEST(HelpRow, BreaksTheLineOnceTheOptionPartReachesColumn24) {
    // 23 characters get one space of padding; 24 move the description down.
    EXPECT_EQ(help_row(std::nullopt, "abcdefghijkl", "", "Desc"), "        --abcdefghijkl  Desc");
    EXPECT_EQ(help_row(std::nullopt, "abcdefghijklm", "", "Desc"),
              "        --abcdefghijklm \n" + indent + "Desc");
    EXPECT_EQ(help_row('v', "long", "a|b|c|d|e|f", "Desc"),
              "    -v, --long a|b|c|d|e|f\n" + indent + "Desc");
}

TEST(HelpRow, WrapsDescriptionWordsIntoRowsOfAtMost54) {
    // Eleven four-letter words fill exactly 54 characters; the twelfth moves on.
    std::string words;
    for (int i = 0; i < 12; ++i) words += "abcd ";
    const std::string full_row = "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd";
    ASSERT_EQ(full_row.size(), 54U);
    EXPECT_EQ(help_row(std::nullopt, "opt", "", words),
              "        --opt           " + full_row + "\n" + indent + "abcd");
}

TEST(HelpRow, AWordLongerThanARowStandsAlone) {
    const std::string long_word(60, 'x');
    EXPECT_EQ(help_row(std::nullopt, "opt", "", "short " + long_word + " tail"),
              "        --opt           short\n" + indent + long_word + "\n" + indent + "tail");
}

TEST(HelpRow, TrimsCollapsesWhiteSpaceAndDropsEmptyLines) {
    EXPECT_EQ(help_row(std::nullopt, "opt", "", "\n  First \t line\n\n   \n  second   line  \n\n"),
              "        --opt           First line\n" + indent + "second line");
}

TEST(HelpRow, EachDescriptionLineStartsItsOwnRow) {
    EXPECT_EQ(help_row(std::nullopt, "opt", "", "one\ntwo"),
              "        --opt           one\n" + indent + "two");
}

TEST(HelpRow, CountsCharactersNotBytes) {
    // Eighteen two-letter words take 53 characters (89 bytes): one row.
    std::string words;
    for (int i = 0; i < 18; ++i) words += "\xC3\xA9\xC3\xA9 ";
    std::string first_row;
    for (int i = 0; i < 18; ++i) first_row += std::string(i ? " " : "") + "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(help_row(std::nullopt, "opt", "", words), "        --opt           " + first_row);
}

TEST(HelpRow, EmptyDescriptionLeavesOnlyTheOptionPart) {
    EXPECT_EQ(help_row(std::nullopt, "opt", "", "  \n "), "        --opt           ");
}

// --- the help text itself ---

[[nodiscard]] std::size_t position_of(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << "missing:\n" << part;
    return at;
}

TEST(HelpText, StartsWithUsageAndTheOptionsHeading) {
    EXPECT_TRUE(help_text("prog").starts_with(
        "Usage: prog [OPTIONS] [FILTERS...]\n\nOptions:\n        --include-ignored \n" + indent +
        "Run ignored and not ignored tests\n        --ignored       Run only ignored tests\n"));
    EXPECT_TRUE(help_text("...").starts_with("Usage: ... [OPTIONS] [FILTERS...]\n"));
}

TEST(HelpText, HoldsTheFixedOptionRows) {
    const std::string text = help_text("prog");
    const std::string rows[] = {
        "\n    -h, --help          Display this message\n",
        "\n        --logfile PATH  Write logs to the specified file (deprecated)\n",
        "\n        --test-threads n_threads\n" + indent +
            "Number of threads used for running tests in parallel\n",
        "\n        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n" +
            indent + "be used multiple times)\n",
        "\n    -q, --quiet         Display one character per test instead of one line.\n" + indent +
            "Alias to --format=terse\n",
        "\n        --color auto|always|never\n" + indent + "Configure coloring of output:\n" +
            indent + "auto = colorize if stdout is a tty and tests are run\n" + indent +
            "on serially (default);\n" + indent + "always = always colorize output;\n" + indent +
            "never = never colorize output;\n",
        "\n        --format pretty|terse|json|junit\n" + indent +
            "Configure formatting of output:\n" + indent + "pretty = Print verbose output;\n" +
            indent + "terse = Display one character per test;\n" + indent +
            "json = Output a json document;\n" + indent + "junit = Output a JUnit document\n",
        "\n    -Z unstable-options Enable nightly-only flags:\n" + indent +
            "unstable-options = Allow use of experimental features\n",
        "\n        --shuffle-seed SEED\n" + indent +
            "Run tests in random order; seed the random number\n" + indent +
            "generator with SEED\n\n\nThe FILTER string",
    };
    for (const std::string& row : rows) static_cast<void>(position_of(text, row));
}

TEST(HelpText, ListsTheOptionsInTheirOrderAndHidesNocapture) {
    const std::string text = help_text("prog");
    const std::string order[] = {
        "--include-ignored ",
        "--ignored ",
        "--force-run-in-process ",
        "--exclude-should-panic ",
        "--test ",
        "--bench ",
        "--list ",
        "--fail-fast ",
        "-h, --help ",
        "--logfile ",
        "--no-capture ",
        "--test-threads ",
        "--skip ",
        "-q, --quiet ",
        "--exact ",
        "--color ",
        "--format ",
        "--show-output ",
        "-Z ",
        "--report-time ",
        "--ensure-time ",
        "--shuffle ",
        "--shuffle-seed ",
    };
    std::size_t previous = 0;
    for (const std::string& option : order) {
        // Rows of options without a letter are indented by four more spaces.
        const std::string row_start = (option.starts_with("--") ? "\n        " : "\n    ") + option;
        const std::size_t at = position_of(text, row_start);
        EXPECT_GT(at, previous) << option;
        previous = at;
    }
    EXPECT_EQ(text.find("--nocapture"), std::string::npos);
}

TEST(HelpText, TimeOptionsExplainTheirSettings) {
    const std::string text = help_text("prog");
    const std::string settings = indent +
                                 "The limits are read from these environment variables:\n" +
                                 indent + "VERDICT_TEST_TIME_UNIT for unit tests,\n" + indent +
                                 "VERDICT_TEST_TIME_INTEGRATION for integration tests,\n" + indent +
                                 "VERDICT_TEST_TIME_EXAMPLE for documentation examples;\n" +
                                 indent + "each in the form VARIABLE=WARN_TIME,CRITICAL_TIME.\n" +
                                 indent + "Durations must be specified in milliseconds, e.g.\n" +
                                 indent + "`500,2000` means that the warn time\n" + indent +
                                 "is 0.5 seconds, and the critical time is 2 seconds.\n";
    static_cast<void>(
        position_of(text, "\n        --report-time   Show execution time of each test.\n" +
                              settings + indent + "Not available for --format=terse\n"));
    static_cast<void>(position_of(
        text, "\n        --ensure-time   Treat excess of the test execution time limit as\n" +
                  indent + "error.\n" + settings + indent +
                  "`CRITICAL_TIME` here means the limit that should not\n" + indent +
                  "be exceeded by test.\n"));
}

TEST(HelpText, EndsWithTheExplanationAndTheTestAttributes) {
    const std::string text = help_text("prog");
    const std::string tail =
        "The FILTER string is tested against the name of all tests, and only those\n"
        "tests whose names contain the filter are run. Multiple filter strings may\n"
        "be passed, which will run all tests matching any of the filters.\n"
        "\n"
        "By default, all tests are run in parallel. This can be altered with the\n"
        "--test-threads flag when running tests (set it to 1).\n"
        "\n"
        "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
        "the tests in random order. Pass the generated \"shuffle seed\" to\n"
        "--shuffle-seed to run the tests in the same order again. Note that\n"
        "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
        "parallel.\n"
        "\n"
        "All tests have their standard output and standard error captured by default.\n"
        "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
        "Logging is not captured by default.\n"
        "\n"
        "Test Attributes:\n"
        "\n"
        "    VERDICT_TEST(name) { ... }\n"
        "        Defines the function `name` as a test: it passes when it returns\n"
        "        without a failed check and without throwing.\n"
        "\n"
        "    VERDICT_BENCH(name) { b.iter(...); }\n"
        "        Defines the function `name` as a benchmark. With --bench the code\n"
        "        handed to `b.iter` is measured; otherwise it runs as a plain test.\n"
        "\n"
        "    VERDICT_TEST(name, verdict::should_panic()) { ... }\n"
        "        Defines a test expected to fail: it passes only when a check in it\n"
        "        fails or it throws. With verdict::should_panic(\"text\") the failure\n"
        "        text must also contain \"text\".\n"
        "\n"
        "    VERDICT_TEST(name, verdict::ignore()) { ... }\n"
        "        Defines a test that is ignored: it runs only with --ignored or\n"
        "        --include-ignored. verdict::ignore(\"reason\") also records why.\n";
    EXPECT_TRUE(text.ends_with("generator with SEED\n\n\n" + tail)) << text;
}

}  // namespace
}  // namespace verdict
