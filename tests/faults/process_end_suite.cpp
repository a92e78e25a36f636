// Tests that end the process, or have it ended under them: an exit, a
// crash after a failure, a stop from outside, a stack overflow on a thread
// of the test or of none, a crash among more tests than any fixed table
// holds. The checker (process_end_tests.cpp) runs them by name.

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "misbehaviour.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"
#include "verdict/thread.hpp"

using faults::recurse;
using faults::touch_forbidden_page;

namespace {

std::atomic<bool> bystander_started{false};

void wait_for_bystander() {
    while (!bystander_started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// As many tests as run at once in the crowd; more than a fixed table of a
// thousand slots would hold.
constexpr int crowd_size = 1100;
std::atomic<int> crowd_started{0};

// Waits until the whole crowd runs, or long enough that it never will.
void join_crowd() {
    crowd_started.fetch_add(1);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (crowd_started.load() < crowd_size && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void stop_the_run_with(int signal) {
    wait_for_bystander();
    std::cout << "waiting for the stop\n";
    ::kill(::getpid(), signal);
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

}  // namespace

VERDICT_TEST(bystander) {
    std::cout << "the bystander's own words\n";
    bystander_started = true;
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

VERDICT_TEST(fails_with_a_report) {
    std::cout << "output of the failed test\n";
    VERDICT_FAIL("the first failure");
}

VERDICT_TEST(prints_then_segfaults) {
    std::cout << "diagnostic before the crash\n";
    touch_forbidden_page();
}

VERDICT_TEST(exits) {
    wait_for_bystander();
    std::exit(0);
}

VERDICT_TEST(quick_exits) {
    wait_for_bystander();
    std::quick_exit(0);
}

VERDICT_TEST(exits_on_a_thread_of_no_test) {
    wait_for_bystander();
    std::thread([] { std::exit(0); }).join();
}

VERDICT_TEST(interrupted) {
    stop_the_run_with(SIGINT);
}

VERDICT_TEST(terminated) {
    stop_the_run_with(SIGTERM);
}

VERDICT_TEST(overflows_on_its_thread) {
    const verdict::thread worker([] { static_cast<void>(recurse(0)); });
}

VERDICT_TEST(overflows_on_a_thread_of_no_test) {
    std::thread([] { static_cast<void>(recurse(0)); }).join();
}

VERDICT_TEST(fails_on_a_thread_of_no_test) {
    // A going-on check: the thread ends as threads do, so a join returns
    // under the thread sanitizer too.
    std::thread([] { VERDICT_EXPECT(1 + 1 == 3, "checked on a thread of no test"); }).join();
}

VERDICT_TEST(passes) {}

VERDICT_TEST(crowd_member) {
    join_crowd();
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

VERDICT_TEST(crowd_zz_culprit) {
    join_crowd();
    touch_forbidden_page();
}

int main(int argc, char** argv) {
    // In this order: a test of two threads finishes the first before the
    // third starts.
    std::vector<verdict::TestDescriptor> tests{
        passes_test,
        bystander_test,
        fails_with_a_report_test,
        prints_then_segfaults_test,
        exits_test,
        quick_exits_test,
        exits_on_a_thread_of_no_test_test,
        interrupted_test,
        terminated_test,
        overflows_on_its_thread_test,
        overflows_on_a_thread_of_no_test_test,
        fails_on_a_thread_of_no_test_test,
    };
    // A name that is not UTF-8, as a generated or legacy name may be.
    verdict::TestDescriptor badly_named = passes_test;
    badly_named.name = "named_\xff_badly";
    tests.push_back(badly_named);
    // The crowd, started in name order before its culprit.
    static std::vector<std::string> names;
    for (int i = 0; i + 1 < crowd_size; ++i) names.push_back("crowd_" + std::to_string(1000 + i));
    for (const std::string& name : names) {
        verdict::TestDescriptor member = crowd_member_test;
        member.name = name;
        tests.push_back(member);
    }
    tests.push_back(crowd_zz_culprit_test);
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
