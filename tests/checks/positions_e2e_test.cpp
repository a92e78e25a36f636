// Every compiler reports where a check or a test's name stands by where the
// macro's name does, however its arguments are laid out: clang places its
// source-position builtins at the end of a macro invocation, g++ at its start.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

// Runs the built suite as a separate process and compares the positions it prints with positions
// read from the suite's source at test time. Lines may move in that source without a change here,
// as long as the markers and names searched for stay.
const std::string suite = POSITIONS_SUITE;
// Kept relative: it is joined to SOURCE_ROOT to open the file, and must also equal the path
// printed in the reports.
const std::string source = "tests/checks/positions_suite.cpp";

struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
};

// The line marked "@marker" (its number counts from 1), and the column of
// the first macro name on it.
Position marked(const std::string& marker) {
    std::ifstream file(std::string(SOURCE_ROOT) + "/" + source);
    std::size_t number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (line.find("// @" + marker) == std::string::npos) continue;
        // Turns an offset from 0 into a column from 1: four spaces before the macro give column 5.
        // With no macro name on the line, npos + 1 wraps to column 0.
        return {number, line.find("VERDICT_") + 1};
    }
    ADD_FAILURE() << "no marker " << marker;
    return {};
}

// Where `text` first stands in the suite's source.
Position where_is(const std::string& text) {
    std::ifstream file(std::string(SOURCE_ROOT) + "/" + source);
    std::size_t number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (const auto at = line.find(text); at != std::string::npos) return {number, at + 1};
    }
    ADD_FAILURE() << "no " << text;
    return {};
}

test_support::ProcessResult run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{suite};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    test_support::ProcessOptions options;
    // Given no value, so that the caller's own settings do not decide threads, capture, order or
    // format.
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE",
                             "VERDICT_BACKTRACE", "VERDICT_FORMAT"}) {
        options.env[name] = std::nullopt;
    }
    return test_support::run_process(argv, options);
}

using test_support::contains;

TEST(Positions, AFailedCheckNamesTheLineAndColumnOfItsMacro) {
    const auto result = run({"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    for (const std::string test :
         {"equality_over_lines", "condition_after_a_space", "ordering_over_lines",
          "required_value_over_lines", "failure_over_lines", "text_match_over_lines",
          "nearness_over_lines", "thrown_type_over_lines", "nothing_thrown_over_lines"}) {
        const Position at = marked(test);
        // The number in parentheses is matched but not compared; the group takes path, line and
        // column, up to the line's last colon.
        const std::regex report("\nthread '" + test + R"(' \(\d+\) panicked at ([^\n]*):\n)");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(result.out, found, report)) << test << "\n" << result.out;
        EXPECT_EQ(found[1].str(),
                  source + ':' + std::to_string(at.line) + ':' + std::to_string(at.column))
            << test;
    }
    // This test fails on a later line than its marked trace, so it is not in the list above. The
    // trace is compared by line alone.
    const Position trace = marked("trace_over_lines");
    EXPECT_TRUE(contains(result.out, source + ':' + std::to_string(trace.line) + ": in the depot"))
        << result.out;
}

TEST(Positions, ATestsNameIsFoundWhereverItsAttributesGo) {
    const auto result = run({"--list", "--format", "json", "-Z", "unstable-options"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const std::string name :
         {"named_over_lines", "fixture_named_over_lines", "typed_named_over_lines"}) {
        // The text found starts at the parenthesis, so the name stands one column further. For
        // named_over_lines the parenthesis is in column 13; the name starts in 14 and, being 16
        // characters long, has the exclusive end 30.
        const Position at = where_is("(" + name + ",");
        const std::string span =
            R"(", "start_line": )" + std::to_string(at.line) + R"(, "start_col": )" +
            std::to_string(at.column + 1) + R"(, "end_line": )" + std::to_string(at.line) +
            R"(, "end_col": )" + std::to_string(at.column + 1 + name.size()) + " }";
        // The part after the name lets a listed name go on before its closing quote.
        const std::regex listed(R"(\{ "type": "test", "event": "discovered", "name": ")" + name +
                                R"([^"]*", [^\n]*)");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(result.out, found, listed)) << name << "\n" << result.out;
        EXPECT_TRUE(found.str().ends_with(span)) << found.str() << "\nwanted " << span;
    }
}

}  // namespace
