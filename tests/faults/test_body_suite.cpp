// Test bodies that leave in ways a body should not: a stopping check failing
// in a destructor, an exception whose what() is null, a forked child leaving
// the body, a test that holds on to the standard streams' changes or to all
// the memory there is, a death check that cannot start its process, standard output closed. The
// checker (test_body_faults_test.cpp) runs them by name and reads what the runner made of each.

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "verdict/death.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"
#include "verdict/thread.hpp"

namespace {

struct Guard {
    bool closed = false;
    ~Guard() { VERDICT_CHECK(closed, "the file was closed"); }
};

struct ClosingFixture {
    bool closed = false;
    ~ClosingFixture() { VERDICT_CHECK_EQ(closed, true, "the fixture's file was closed"); }
};

struct NullWhat : std::exception {
    const char* what() const noexcept override { return nullptr; }
};

struct NullWhatFixture {
    NullWhatFixture() { throw NullWhat{}; }
};

// Runs `child` in a forked child, which then leaves the test body the way
// `child` left; the parent checks the child's exit status.
template <class Child>
void check_child(Child child, int expected) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    VERDICT_CHECK(pid != -1, "fork failed");
    if (pid == 0) {
        child();
        return;
    }
    int status = 0;
    VERDICT_CHECK(::waitpid(pid, &status, 0) == pid, "waitpid failed");
    VERDICT_CHECK(WIFEXITED(status), "the child ended by a signal");
    VERDICT_CHECK_EQ(WEXITSTATUS(status), expected);
}

std::atomic<bool> third_started{false};

bool wait_for(const std::atomic<bool>& flag) {
    for (int i = 0; i < 20000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '\''; }
    std::string do_grouping() const override { return "\3"; }
};

std::stringbuf swallowed;

// What the process may map, in bytes, from /proc/self/statm's first field.
std::size_t mapped_now() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Memory a test took and never gives back.
std::vector<std::unique_ptr<char[]>> hoard;

}  // namespace

VERDICT_TEST(passes) {}

VERDICT_TEST(destructor_check_fails) {
    Guard guard;
}

VERDICT_TEST(destructor_check_fails_while_unwinding) {
    Guard guard;
    VERDICT_CHECK(false, "the first failure");
}

VERDICT_FIXTURE_TEST(fixture_destructor_check_fails, ClosingFixture) {}

// The thread started next may reuse the ended thread's block: it must not
// find that thread's value of a thread-specific key.
VERDICT_TEST(destructor_check_fails_on_a_test_thread) {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        ::pthread_key_create(&made, nullptr);
        return made;
    }();
    static int marker = 0;
    {
        verdict::thread worker([] {
            ::pthread_setspecific(key, &marker);
            Guard guard;
        });
    }
    void* found = nullptr;
    std::thread([&found] { found = ::pthread_getspecific(key); }).join();
    VERDICT_CHECK(found == nullptr, "a new thread found the ended thread's key value");
}

VERDICT_TEST(throws_null_what) {
    throw NullWhat{};
}

VERDICT_TEST(throws_null_what_expecting_text, verdict::should_panic("some text")) {
    throw NullWhat{};
}

VERDICT_TEST(throws_null_what_on_a_test_thread) {
    verdict::thread worker([] { throw NullWhat{}; });
}

VERDICT_FIXTURE_TEST(fixture_throws_null_what, NullWhatFixture) {}

VERDICT_TEST(checks_null_what_text) {
    VERDICT_CHECK_THROWS_WITH(throw NullWhat{}, NullWhat, "some text");
}

VERDICT_TEST(forked_child_returns) {
    check_child([] {}, 0);
}

VERDICT_TEST(forked_child_fails_check) {
    check_child([] { VERDICT_CHECK(false, "failed in the child"); }, 101);
}

VERDICT_TEST(forked_child_expect_fails) {
    check_child([] { VERDICT_EXPECT(false, "went on in the child"); }, 101);
}

VERDICT_TEST(forked_child_throws) {
    check_child([] { throw std::runtime_error("thrown in the child"); }, 101);
}

VERDICT_TEST(forked_child_of_a_test_thread_returns) {
    verdict::thread worker([] { check_child([] {}, 0); });
}

// With two threads: 1 sets hex and holds it while 2 ends and 3 starts.
VERDICT_TEST(stream_1_sets_hex) {
    std::cout << std::hex;
    VERDICT_CHECK(wait_for(third_started), "stream_3 never started");
    VERDICT_CHECK((std::cout.flags() & std::ios_base::basefield) == std::ios_base::hex,
                  "the test's own std::hex was lost while it ran");
    std::cout << 255 << '\n';
}

VERDICT_TEST(stream_2_ends) {}

VERDICT_TEST(stream_3_starts) {
    third_started = true;
}

VERDICT_TEST(stream_imbues_grouping) {
    std::cout.imbue(std::locale(std::cout.getloc(), new Grouping));
    std::cout << 1234567 << '\n';
}

VERDICT_TEST(stream_swaps_buffer) {
    std::cout.rdbuf(&swallowed);
}

VERDICT_TEST(stream_prints_plain) {
    std::cout << 1234567 << " printed plain\n";
}

VERDICT_TEST(hoards_memory) {
    const std::size_t headroom = std::size_t{256} << 20;
    const rlim_t limit = mapped_now() + headroom;
    const rlimit cap{limit, limit};
    VERDICT_CHECK(::setrlimit(RLIMIT_AS, &cap) == 0, "setrlimit failed");
    hoard.reserve(1 << 20);
    for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 2) {
        try {
            for (;;) hoard.emplace_back(new char[size]);
        } catch (const std::bad_alloc&) {
            // Smaller pieces next, until not even the smallest is left.
        }
    }
    // Long enough for a test on another thread to start meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    throw std::bad_alloc();
}

// Every descriptor in use: the death check's process cannot be started.
VERDICT_TEST(death_check_without_descriptors) {
    rlimit previous{};
    VERDICT_CHECK(::getrlimit(RLIMIT_NOFILE, &previous) == 0, "getrlimit failed");
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } const restore{previous};
    const rlimit none{0, previous.rlim_max};
    VERDICT_CHECK(::setrlimit(RLIMIT_NOFILE, &none) == 0, "setrlimit failed");
    VERDICT_CHECK_DEATH(std::abort());
}

VERDICT_TEST(death_check_after_clearenv) {
    VERDICT_CHECK(::clearenv() == 0, "clearenv failed");
    VERDICT_CHECK_DEATH(std::abort());
}

VERDICT_TEST(closes_stdout) {
    VERDICT_CHECK(std::fclose(stdout) == 0, "fclose failed");
}

int main(int argc, char** argv) {
    static constexpr std::array tests{
        &passes_test,
        &destructor_check_fails_test,
        &destructor_check_fails_while_unwinding_test,
        &fixture_destructor_check_fails_test,
        &destructor_check_fails_on_a_test_thread_test,
        &throws_null_what_test,
        &throws_null_what_expecting_text_test,
        &throws_null_what_on_a_test_thread_test,
        &fixture_throws_null_what_test,
        &checks_null_what_text_test,
        &forked_child_returns_test,
        &forked_child_fails_check_test,
        &forked_child_expect_fails_test,
        &forked_child_throws_test,
        &forked_child_of_a_test_thread_returns_test,
        &stream_1_sets_hex_test,
        &stream_2_ends_test,
        &stream_3_starts_test,
        &stream_imbues_grouping_test,
        &stream_swaps_buffer_test,
        &stream_prints_plain_test,
        &hoards_memory_test,
        &death_check_without_descriptors_test,
        &death_check_after_clearenv_test,
        &closes_stdout_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
