// Runs crash_among_passes_suite on every system: isolated, the crash costs
// its own test only, named as the system names it, and nothing the test
// started outlives the run; in process, a death check works.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "process.hpp"
#include "scratch_dir.hpp"

namespace {

using test_support::contains;

#ifdef _WIN32
// The suite writes through a null pointer, which Windows reports as this exception and POSIX
// systems as a signal, so the expected text depends on the platform.
constexpr const char* crash_name = "EXCEPTION_ACCESS_VIOLATION (0xC0000005)";
#else
constexpr const char* crash_name = "signal 11 (SIGSEGV, Segmentation fault)";
#endif

// Whether the process `id` is gone within a few seconds: a killed process
// takes a moment to be reaped.
bool gone_soon(long id) {
    // The process is looked at before the clock, so one that is already gone returns at once;
    // otherwise it is asked about every 20 ms for up to five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (test_support::process_running(id)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

test_support::ProcessOptions suite_options(bool isolated) {
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE",
                             "VERDICT_SHUFFLE_SEED", "VERDICT_TEST_TIMEOUT"}) {
        // These settings would change the order, capture or timing the tests rely on, so none of
        // them gets a value here.
        options.env[name] = std::nullopt;
    }
    options.env["VERDICT_ISOLATE"] = isolated ? "1" : "0";
    test_support::leave_crashes_to_the_program(options);
    return options;
}

TEST(IsolationEverywhere, ACrashCostsItsTestAloneAndLeavesNoProcess) {
    const test_support::ScratchDir scratch;
    test_support::ProcessOptions options = suite_options(true);
    const std::string pids = scratch.path("pids");
    // The crashing test writes the id of the program it started to this file, the one way the id
    // gets out of a worker that dies.
    options.env["CRASH_SUITE_PIDS"] = pids;
    const test_support::ProcessResult run =
        test_support::run_process({CRASH_AMONG_PASSES_SUITE, "--test-threads", "1"}, options);

    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "test first_passes ... ok\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "test crashes_after_starting_a_program ... FAILED\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "test death_check_sees_an_abort ... ok\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "test last_passes ... ok\n")) << run.out;
    EXPECT_TRUE(contains(run.out, std::string("the test ended its worker process: ") + crash_name))
        << run.out;
    EXPECT_TRUE(contains(run.out, "about to crash\n")) << run.out;
    // The three are first_passes, the death check and last_passes, so the crash took neither
    // neighbour with it.
    EXPECT_TRUE(contains(run.out, "3 passed; 1 failed;")) << run.out;

    // A missing or empty file leaves this at 0, which is also what the suite writes for a failed
    // start; the ASSERT stops before 0 is looked up as a process.
    long waiter = 0;
    std::ifstream(pids) >> waiter;
    ASSERT_NE(waiter, 0) << "the crashing test started no program";
    // The program sleeps for two minutes, far beyond the five seconds waited here, so it cannot
    // pass by finishing on its own.
    EXPECT_TRUE(gone_soon(waiter)) << "process " << waiter << " outlived the run";
}

TEST(IsolationEverywhere, ADeathCheckRunsItsStatementInAProcessOfItsOwn) {
    // With isolation off there is no worker to absorb the abort: status 0 shows that the check
    // itself moved the statement out of the runner's process.
    const test_support::ProcessResult run = test_support::run_process(
        {CRASH_AMONG_PASSES_SUITE, "--exact", "death_check_sees_an_abort"}, suite_options(false));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "1 passed; 0 failed;")) << run.out;
}

}  // namespace
