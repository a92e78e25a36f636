// Adopters' programs end to end: the failure texts the manual shows, tests
// named after functions in scope, and test files built without exceptions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

using test_support::contains;

// Abandoned stands for runs in which a failed check may end a test while its frames still hold
// memory. It is not the default because it turns leak detection off for the whole child process.
enum class Frames { Unwound, Abandoned };

test_support::ProcessResult run(const std::string& executable, std::vector<std::string> args,
                                Frames frames = Frames::Unwound) {
    // The arguments are taken by value so that the program's own path can go in front of them as
    // the first element of the command line.
    args.insert(args.begin(), executable);
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE",
                             "VERDICT_BACKTRACE", "VERDICT_ISOLATE"}) {
        // An empty optional is stored instead of a text, so that a setting in the caller's shell
        // does not change what the tests below expect.
        options.env[name] = std::nullopt;
    }
    // A test that a failed check ends without unwinding leaves what its frames
    // hold behind, as documented; a leak sanitizer would count that at exit.
    if (frames == Frames::Abandoned) {
        // getenv gives a null pointer for an unset variable, and a std::string must not be built
        // from null, hence the empty text in its place. The caller's own sanitizer options are
        // kept and the new one goes last, because a later option overrides an earlier one.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] =
            std::string(sanitizer == nullptr ? "" : sanitizer) + ":detect_leaks=0";
    }
    return test_support::run_process(args, options);
}

struct PageCase {
    std::string test;
    std::string text;
};

// Each `<!-- failure: NAME -->` of the page and the text block after it.
std::vector<PageCase> page_cases(const std::string& page) {
    // If the page cannot be opened, the text stays empty and no case is found. The caller has to
    // check for that, as a loop over no cases would pass.
    std::ifstream file(page);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    // The lazy group stops at the first closing fence, so one match cannot run on into the next
    // block. [\s\S] is used because a dot does not match a line break in this grammar.
    static const std::regex marked(R"(<!-- failure: (\w+) -->\n```text\n([\s\S]*?)\n```)");
    std::vector<PageCase> cases;
    // The iterator points into `text`, which therefore has to be a named string that outlives the
    // loop. A default-constructed iterator marks the end.
    for (auto match = std::sregex_iterator(text.begin(), text.end(), marked);
         match != std::sregex_iterator(); ++match) {
        cases.push_back({(*match)[1], (*match)[2]});
    }
    return cases;
}

TEST(AdopterTexts, EachTextOfTheManualsTableIsWhatTheCheckWrites) {
    const std::vector<PageCase> cases =
        page_cases(std::string(SOURCE_ROOT) + "/docs/failure-texts.md");
    ASSERT_FALSE(cases.empty()) << "the page marks no failure text";
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.test);
        const auto result = run(ADOPTER_TEXTS_SUITE, {"--exact", c.test});
        EXPECT_EQ(result.status, 101);
        EXPECT_TRUE(contains(result.out, "panicked at tests/checks/adopter_texts_suite.cpp:"))
            << result.out;
        // The text has to start right after the colon that ends the position and has to stop at a
        // line end. The line and column are left open, so edits to the suite do not break the
        // manual.
        EXPECT_TRUE(contains(result.out, ":\n" + c.text + "\n")) << result.out;
    }
}

TEST(AdopterTexts, ATestNamedAfterAFunctionAUsingDirectiveBringsInRuns) {
    // Much of the proof is that the suite compiles at all: its test is called weigh, and its body
    // still reaches the template of that name, with 3000 / 1000 giving 3 and 1500.0 / 1000 giving
    // 1.5.
    const auto result = run(ADOPTER_TEXTS_SUITE, {"--exact", "weigh"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "test weigh ... ok\n")) << result.out;
}

TEST(AdopterTexts, ACommaInsideBracesReachesEveryCheckAsWritten) {
    // The preprocessor does not treat braces as grouping, so Shelf{{1, 2}}.at(1) reaches a macro
    // as two arguments. The suite passes only if the checks put them together again.
    const auto result = run(ADOPTER_TEXTS_SUITE, {"--exact", "braces_in_every_check"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "test braces_in_every_check ... ok\n")) << result.out;
}

// The failures section of a run: the names it lists, in order.
std::string failures_list(const std::string& out) {
    // The last heading is wanted, since a report can also have a section of that name with the
    // tests' output. The section ends at the next blank line; if there is none, the count is too
    // large and substr stops at the end of the text.
    const std::size_t at = out.rfind("\nfailures:\n");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find("\n\n", at + 1) - at);
}

TEST(NoExceptions, TheLibrarysSuitePassesInFilesBuiltWithoutExceptions) {
    const auto result = run(NO_EXCEPTIONS_SUITE, {}, Frames::Abandoned);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The count is fixed, so a test added to that suite has to be counted here too.
    EXPECT_TRUE(contains(result.out, "test result: ok. 9 passed; 0 failed;")) << result.out;
}

TEST(NoExceptions, TheBrokenLibraryFailsExactlyTheTestsOfTheValuesItGetsWrong) {
    const auto result = run(NO_EXCEPTIONS_SUITE_BROKEN, {}, Frames::Abandoned);
    EXPECT_EQ(result.status, 101);
    // The whole section is compared, so one more failing test shows up just as a missing one does.
    EXPECT_EQ(failures_list(result.out),
              "\nfailures:\n    check_value_of_the_digits\n    standard_vectors::ascending\n"
              "    standard_vectors::descending\n    standard_vectors::ones\n"
              "    standard_vectors::zeros")
        << result.out;
    EXPECT_TRUE(contains(result.out,
                         "assertion `value_of(row.bytes) == row.expected` failed: "
                         "the standard's value\n"))
        << result.out;
}

TEST(NoExceptions, AFailedCheckEndsItsTestWithoutUnwinding) {
    // Without --nocapture the output of a passing test stays hidden, and the two checks for absent
    // lines below would hold whatever the test did.
    const auto result =
        run(NO_EXCEPTIONS_SUITE, {"--exact", "failed_check_stops_without_unwinding", "--nocapture"},
            Frames::Abandoned);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(contains(result.err, "assertion failed: checksum::value(\"a\") == 0u: stops here"))
        << result.err;
    EXPECT_FALSE(contains(result.out, "went on after a failed check")) << result.out;
    EXPECT_FALSE(contains(result.out, "witness unwound")) << result.out;
}

}  // namespace
