// A main that, when asked with --terse_output, puts a printer of its own in
// place of the runner's report (with --no_report, nothing), then reads the
// failed run's results and passes it when only the test meant to fail
// failed. Read by the checks' end-to-end tests.

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "verdict/listener.hpp"
#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

// One line as each test starts and ends, each failed check with its place,
// and the run's verdict.
class TersePrinter final : public verdict::TestListener {
  public:
    void on_test_start(std::string_view name) override {
        std::cout << "*** Test " << name << " starting." << std::endl;
    }
    void on_check_failed(const verdict::CheckFailure& failure) override {
        std::cout << "*** Failure in " << failure.file << ':' << failure.line << " ("
                  << failure.test << ")\n"
                  << failure.message << std::endl;
    }
    void on_test_result(const verdict::TestRecord& result) override {
        std::cout << "*** Test " << result.name << " ending." << std::endl;
    }
    void on_run_end(const verdict::RunCounts& counts) override {
        std::cout << "TEST " << (counts.failed == 0 ? "PASSED" : "FAILED") << std::endl;
    }
};

}  // namespace

VERDICT_TEST(prints_message) {
    std::cout << "Printing something from the test body...\n";
}

VERDICT_TEST(succeeds) {}

VERDICT_TEST(fails) {
    VERDICT_EXPECT_EQ(1, 2, "this test fails to show the printer's failure lines");  // @fails
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (args.size() > 1 && args[1] == "--terse_output") {
        args.erase(args.begin() + 1);
        verdict::set_console_report(std::make_unique<TersePrinter>());
    } else if (args.size() > 1 && args[1] == "--no_report") {
        args.erase(args.begin() + 1);
        verdict::set_console_report(nullptr);
    } else {
        std::cout << "Run this program with --terse_output to change the way it prints its output."
                  << std::endl;
    }
    const int status = verdict::run_all_tests(std::move(args));
    // The test meant to fail does not fail the program.
    int unexpected = 0;
    for (const verdict::TestRecord& result : verdict::last_run_results()) {
        if (result.status == verdict::TestStatus::Failed && result.name != "fails") ++unexpected;
    }
    std::cout << "runner status " << status << std::endl;
    return unexpected == 0 ? 0 : status;
}
