// The checks through the real runner: each suite test runs alone and its
// report is compared byte for byte, thread ids aside.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

const std::string suite = CHECKS_SUITE;
const std::string stray_suite = STRAY_SUITE;
const std::string note =
    "note: run with `VERDICT_BACKTRACE=1` environment variable to display a backtrace\n";

test_support::ProcessOptions clean_options() {
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE",
                             "VERDICT_UNSTABLE", "VERDICT_BACKTRACE"}) {
        options.env[name] = std::nullopt;
    }
    return options;
}

struct SuiteRun {
    std::string out;
    std::string err;
    int status;
};

std::string without_thread_ids(const std::string& text) {
    static const std::regex id(R"(' \(\d+\) panicked at )");
    return std::regex_replace(text, id, "' (ID) panicked at ");
}

SuiteRun run(const std::string& executable, std::vector<std::string> args, bool unstable = false) {
    args.insert(args.begin(), executable);
    auto options = clean_options();
    if (unstable) options.env["VERDICT_UNSTABLE"] = "1";
    const auto result = test_support::run_process(args, options);
    return {without_thread_ids(result.out), without_thread_ids(result.err), result.status};
}

SuiteRun run_alone(const std::string& name) {
    return run(suite, {"--exact", name, "--test-threads", "1"});
}

// "FILE:LINE:COLUMN" of the check on the line marked "// @marker".
std::string position(const std::string& marker, const std::string& file = "checks_suite.cpp") {
    const std::string path = "tests/checks/" + file;
    std::ifstream source(std::string(SOURCE_ROOT) + "/" + path);
    std::size_t number = 0;
    for (std::string line; std::getline(source, line);) {
        ++number;
        if (line.find("// @" + marker) == std::string::npos) continue;
        const std::size_t column = line.find("VERDICT_");
        // A check inside a lambda stands after the lambda's opening brace.
        return path + ':' + std::to_string(number) + ':' + std::to_string(column + 1);
    }
    ADD_FAILURE() << "no marker " << marker;
    return {};
}

std::string report(const std::string& thread, const std::string& where, const std::string& text) {
    return "\nthread '" + thread + "' (ID) panicked at " + where + ":\n" + text + "\n";
}

std::string captured(const std::string& name, const std::string& output) {
    return "---- " + name + " stdout ----\n" + output + "\n";
}

std::string result_line(const std::string& name, const std::string& word) {
    return "test " + name + " ... " + word + "\n";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the suite's test `name` alone: it fails, and its captured output holds
// `output` exactly. Returns the run's standard output.
std::string expect_failed(const std::string& name, const std::string& output,
                          const std::string& mode = "") {
    const SuiteRun result = run_alone(name);
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line(name + mode, "FAILED"))) << result.out;
    if (!output.empty()) {
        EXPECT_TRUE(contains(result.out, captured(name, output))) << result.out;
    }
    return result.out;
}

TEST(FailuresStayFailures, CatchAllAroundAFailedCheckStillFails) {
    const std::string name = "swallowed_failure_still_fails";
    expect_failed(name, report(name, position("swallowed"),
                               "assertion `left == right` failed: inside a callback\n  left: 2\n "
                               "right: 3") +
                            note + "the test went on after its callback\n");
}

TEST(FailuresStayFailures, ExpectedFailureSeesTheFirstFailuresText) {
    const std::string out = expect_failed("payload_is_the_first_failure", "", " - should panic");
    EXPECT_TRUE(contains(out,
                         "note: panic did not contain expected string\n      panic message: "
                         "\"first\"\n expected substring: \"second\"\n"))
        << out;
}

TEST(GoingOnChecks, AFailureFollowedByPassingChecksStillFails) {
    const std::string name = "going_on_failure_then_pass_still_fails";
    expect_failed(name, report(name, position("expect_eq"),
                               "assertion `left == right` failed\n  left: \"a\"\n right: \"b\"") +
                            note +
                            report(name, position("expect_condition"), "assertion failed: 1 > 2") +
                            "went on to the end\n");
}

TEST(GoingOnChecks, ACheckWithoutMessageShowsItsCondition) {
    const std::string name = "check_names_its_condition";
    expect_failed(name, report(name, position("condition"), "assertion failed: items > 3") + note);
}

TEST(Values, CommonTypesPrintInFailureTexts) {
    const std::string name = "values_of_common_types";
    const auto equality = [&](const std::string& marker, const std::string& left,
                              const std::string& right) {
        return report(name, position(marker),
                      "assertion `left == right` failed\n  left: " + left + "\n right: " + right);
    };
    expect_failed(name, equality("double", "0.30000000000000004", "0.3") + note +
                            equality("char", R"('\'')", "'a'") +
                            equality("tuple", "(1, true)", "(1, false)") +
                            equality("enum", "shop::Colour(0)", "shop::Colour(1)") +
                            equality("streamed", "12.50 EUR", "12.5 EUR") +
                            equality("optional", "None", "Some(2.5)"));
}

TEST(NearAndThrows, FailureTextsNameTheValuesAndTheTypes) {
    const std::string name = "near_and_throws";
    const std::string thrown = "expected `parse_digit('x')` to throw ";
    expect_failed(name,
                  report(name, position("near"),
                         "assertion `|left - right| <= tolerance` failed\n      left: 1.5\n     "
                         "right: 1.25\ndifference: 0.25\n tolerance: 0.125") +
                      note +
                      report(name, position("nothing"),
                             "expected `parse_digit('7')` to throw `std::invalid_argument`, but it "
                             "threw nothing") +
                      report(name, position("other"),
                             thrown + "`std::out_of_range`, but it threw `std::invalid_argument`") +
                      report(name, position("what"),
                             thrown + "`std::invalid_argument` with what() \"digit\", but its "
                                      "what() is \"not a digit\"") +
                      report(name, position("inner"), "a failed check is not what is expected"));
}

TEST(Skip, EndsTheTestAsIgnoredWithItsReason) {
    const std::string name = "skips_at_run_time";
    const SuiteRun result = run_alone(name);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, result_line(name, "ignored, no network here"))) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: ok. 0 passed; 0 failed; 1 ignored;"))
        << result.out;
}

TEST(Skip, AfterAFailedGoingOnCheckTheTestStaysFailed) {
    const std::string out = expect_failed("skip_after_failure_stays_failed", "");
    EXPECT_TRUE(contains(out, "0 passed; 1 failed; 0 ignored;")) << out;
}

TEST(Skip, ShowsItsReasonInTheJsonEvents) {
    const std::string name = "skips_at_run_time";
    const SuiteRun result =
        run(suite, {"--exact", name, "-Z", "unstable-options", "--format", "json"}, true);
    EXPECT_TRUE(
        contains(result.out, R"({ "type": "test", "name": ")" + name +
                                 R"(", "event": "ignored", "message": "no network here" })"))
        << result.out;
}

TEST(OtherThreads, AFailureOnAVerdictThreadFailsItsTest) {
    expect_failed("failure_on_a_verdict_thread",
                  report("<unnamed>", position("worker"),
                         "assertion `left == right` failed: on the worker\n  left: 1\n right: 2") +
                      note + "the test's own thread went on\n");
    const SuiteRun passing = run_alone("passes");
    EXPECT_EQ(passing.status, 0) << passing.out;
}

TEST(OtherThreads, AFailureOnAPlainThreadFailsTheRunAndTheProcessLivesOn) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's join waits for a thread end that it never sees
    // when the thread leaves through the kernel, so the suite would hang.
    GTEST_SKIP() << "a join on the ended thread does not return under the thread sanitizer";
#endif
    const SuiteRun result = run(stray_suite, {"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line("fails_on_a_plain_thread", "ok"))) << result.out;
    EXPECT_TRUE(contains(result.out, result_line("passes_after_it", "ok"))) << result.out;
    EXPECT_EQ(result.err,
              report("<unnamed>", position("stray", "stray_suite.cpp"),
                     "assertion `left == right` failed: on a plain thread\n  left: 1\n right: 2") +
                  note +
                  "error: 1 check failed on threads that belong to no test; their reports are "
                  "above\n");
}

TEST(FixedList, ABoundBodyStopsTheRunBeforeAnyTest) {
    const SuiteRun result = run(BOUND_IN_FIXED_LIST, {});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("\nthread 'main' (ID) panicked at ")) << result.err;
    EXPECT_TRUE(contains(result.err,
                         ":\nthe test `bound::row` has a bound body (a table row): the fixed list "
                         "takes plain test functions and benchmarks; run it through verdict::main "
                         "or verdict::run_registered\n"))
        << result.err;
}

}  // namespace
