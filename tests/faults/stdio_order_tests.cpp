// What a suite prints through C stdio keeps its place among the runner's
// own writes when standard output and error share one pipe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"

namespace {

// Runs the suite with standard error joined to standard output's pipe.
std::string joined_output(const std::string& arguments) {
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_BACKTRACE"}) {
        options.env[name] = std::nullopt;
    }
    const std::string command =
        std::string("exec '") + STDIO_ORDER_SUITE + "' " + arguments + " 2>&1";
    const auto result = test_support::run_process({"/bin/sh", "-c", command}, options);
    EXPECT_EQ(result.status, 101) << result.out;
    return result.out;
}

// Each part stands after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "\"" << part << "\" out of order in:\n" << text;
        at = found + part.size();
    }
}

TEST(StdioOrder, OutputFromMainStandsBeforeTheRun) {
    for (const char* capture : {"", "--nocapture"}) {
        SCOPED_TRACE(capture);
        const std::string out = joined_output(std::string("--test-threads 1 ") + capture);
        expect_in_order(out, {"printed by main before the run\n", "\nrunning 2 tests\n"});
    }
}

TEST(StdioOrder, OutputOfATestWithoutCaptureStandsBeforeItsReportAndResult) {
    const std::string out = joined_output("--nocapture --test-threads 1");
    expect_in_order(out, {"test prints_then_passes ... printed by a passing test\nok\n",
                          "test prints_then_fails ... printed before failing\n",
                          "\nthread 'prints_then_fails' (", "failing after printing\n", "FAILED\n",
                          "test result: FAILED."});
}

}  // namespace
