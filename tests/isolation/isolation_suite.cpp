// Tests that end, hang or exhaust the process they run in, beside tests that
// behave, and death checks. isolation_tests.cpp runs them isolated and reads
// what the runner made of each.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "verdict/test.hpp"
#include "verdict/thread.hpp"

namespace {

// Appends this process's id to the file ISOLATION_PIDS names, so the
// checker can see that no process outlives the run.
void record_pid() {
    if (const char* path = std::getenv("ISOLATION_PIDS")) {
        std::ofstream(path, std::ios::app) << ::getpid() << '\n';
    }
}

void touch_forbidden_page() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    VERDICT_CHECK(page != MAP_FAILED, "mmap failed");
    *static_cast<volatile int*>(page) = 1;
}

volatile int bottom = -1;

// Deep enough to overflow any stack; the volatile frame defeats tail calls.
int recurse(int depth) {
    if (depth == bottom) return 0;
    std::array<volatile char, 1024> frame{};
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

struct ChecksOnClose {
    bool closed = false;
    ~ChecksOnClose() { VERDICT_CHECK(closed, "the file was closed"); }
};

struct NullWhat : std::exception {
    const char* what() const noexcept override { return nullptr; }
};

// Limits the address space for its lifetime.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(rlim_t extra) {
        ::getrlimit(RLIMIT_AS, &previous_);
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        rlimit tight = previous_;
        tight.rlim_cur = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extra;
        ::setrlimit(RLIMIT_AS, &tight);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &previous_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    rlimit previous_{};
};

std::atomic<bool> bystander_running{false};

}  // namespace

VERDICT_TEST(passes) {
    VERDICT_CHECK_EQ(2 + 2, 4);
}

VERDICT_TEST(fails) {
    VERDICT_CHECK_EQ(2 + 2, 5);
}

VERDICT_TEST(segfaults) {
    record_pid();
    std::cout << "printed before the segfault" << std::endl;
    touch_forbidden_page();
}

VERDICT_TEST(aborts) {
    std::abort();
}

VERDICT_TEST(exits_with_zero) {
    std::exit(0);
}

VERDICT_TEST(quick_exits) {
    std::quick_exit(0);
}

// A check that fails on a thread working for no test fails the run. It
// goes on, so the thread ends as threads do and its join returns under
// every sanitizer.
VERDICT_TEST(fails_on_a_plain_thread) {
    std::thread plain([] { VERDICT_EXPECT_EQ(1, 2, "on a plain thread"); });
    plain.join();
}

VERDICT_TEST(underscore_exits_with_zero) {
    ::_exit(0);
}

VERDICT_TEST(overflows_its_stack) {
    static_cast<void>(recurse(0));
}

VERDICT_TEST(checks_in_a_destructor) {
    const ChecksOnClose file;
}

VERDICT_TEST(throws_a_null_what) {
    throw NullWhat();
}

// Allocates until memory runs out and fails while it still holds it.
VERDICT_TEST(runs_out_of_memory) {
    static std::vector<std::unique_ptr<char[]>> held;
    const AddressSpaceLimit limit(std::size_t{256} << 20);
    for (;;) held.emplace_back(new char[std::size_t{1} << 20]);
}

VERDICT_TEST(hangs) {
    record_pid();
    std::cout << "printed before hanging" << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Gives the bystander, when it runs in this worker, a second to start: on a
// busy machine, more steps of sleep than that add up to the timeout.
void wait_for_the_bystander() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bystander_running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Runs beside crashes_beside_a_bystander; passes when run alone or again.
VERDICT_TEST(bystander) {
    bystander_running = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

VERDICT_TEST(crashes_beside_a_bystander) {
    wait_for_the_bystander();
    ::raise(SIGSEGV);
}

VERDICT_TEST(crashes_on_its_thread_beside_a_bystander) {
    wait_for_the_bystander();
    verdict::thread([] { ::raise(SIGSEGV); }).join();
}

VERDICT_TEST(sleeps_two_seconds) {
    record_pid();
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

// Ten megabytes in short lines, each its own insertion.
void print_ten_megabytes() {
    const std::string line(99, 'x');
    for (int i = 0; i < 100'000; ++i) std::cout << line << '\n';
}

VERDICT_TEST(floods_ten_megabytes) {
    print_ten_megabytes();
}

VERDICT_TEST(floods_ten_megabytes_and_crashes) {
    print_ten_megabytes();
    ::raise(SIGSEGV);
}

// What a thread of the test printed is sent before the crash: more than the
// worker holds back.
VERDICT_TEST(prints_on_a_verdict_thread_and_crashes) {
    verdict::thread([] {
        std::cout << "printed on a verdict thread\n" << std::string(70'000, '.');
    }).join();
    ::raise(SIGSEGV);
}

VERDICT_TEST(stops_its_worker) {
    ::raise(SIGSTOP);
}

// Replaces every descriptor the runner might use with /dev/null, then fails.
void cut_the_wire() {
    std::cout << "printed before cutting" << std::endl;
    const int null = ::open("/dev/null", O_WRONLY);
    for (int fd = 3; fd < 64; ++fd) {
        if (fd != null) ::dup2(null, fd);
    }
    VERDICT_CHECK(false, "after cutting");
}

VERDICT_TEST(cuts_its_wire) {
    cut_the_wire();
}

VERDICT_TEST(cuts_its_wire_beside_a_bystander) {
    wait_for_the_bystander();
    cut_the_wire();
}

// Starts a process that would outlive the test, records its id, and hangs.
VERDICT_TEST(starts_a_child_and_hangs) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    std::array<char*, 3> argv{const_cast<char*>("sleep"), const_cast<char*>("1000"), nullptr};
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, "sleep", &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    VERDICT_CHECK_EQ(error, 0);
    if (const char* path = std::getenv("ISOLATION_PIDS")) {
        std::ofstream(path, std::ios::app) << child << '\n';
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Prints what the process holds open and which settings it sees.
VERDICT_TEST(reports_its_surroundings) {
    DIR* fds = ::opendir("/proc/self/fd");
    VERDICT_CHECK(fds != nullptr, "opendir failed");
    std::cout << "descriptors:";
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(fds))
            std::cout << ' ' << entry->d_name;
    }
    ::closedir(fds);
    std::ifstream command_line("/proc/self/cmdline");
    std::string argument;
    std::getline(command_line, argument, '\0');
    std::cout << "\narguments:";
    while (std::getline(command_line, argument, '\0')) std::cout << ' ' << argument;
    const char* mine = std::getenv("ISOLATION_USER_SETTING");
    std::cout << "\nuser setting: " << (mine == nullptr ? "absent" : mine) << "\nworker marker: "
              << (std::getenv("VERDICT_ISOLATION_WORKER") ? "seen" : "absent") << std::endl;
}

// Death checks: each passes or fails as its name says.
VERDICT_TEST(death_of_abort_passes) {
    VERDICT_CHECK_DEATH(std::abort());
}

VERDICT_TEST(death_with_its_text_passes) {
    VERDICT_CHECK_DEATH(
        {
            std::cerr << "fatal: the ledger is gone" << std::endl;
            std::exit(3);
        },
        "ledger is gone");
}

VERDICT_TEST(second_death_check_runs_its_own_statement) {
    std::cout << "before both checks" << std::endl;
    VERDICT_CHECK_DEATH(std::abort());
    VERDICT_CHECK_DEATH(
        {
            std::cerr << "the second statement" << std::endl;
            ::raise(SIGSEGV);
        },
        "the second statement");
}

VERDICT_TEST(death_of_returning_statement_fails) {
    VERDICT_CHECK_DEATH(static_cast<void>(0));
}

VERDICT_TEST(death_of_exit_zero_fails) {
    VERDICT_CHECK_DEATH(std::exit(0));
}

VERDICT_TEST(death_with_other_text_fails) {
    VERDICT_CHECK_DEATH(
        {
            std::cerr << "something else" << std::endl;
            std::abort();
        },
        "the expected words");
}
