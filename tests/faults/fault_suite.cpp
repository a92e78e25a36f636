// Tests that do what hostile or careless tests do: print through C stdio,
// leave the standard streams spoiled, run out of memory, crash. The checker
// (fault_suite_test.cpp) runs them by name and reads what the runner made of it.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fault_suite_system.hpp"
#include "misbehaviour.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

using faults::recurse;
using faults::touch_forbidden_page;

namespace {

// While set, every allocation fails: memory is gone until the exception that
// tells of it has been handled.
std::atomic<bool> memory_exhausted{false};

}  // namespace

void* operator new(std::size_t size) {
    if (memory_exhausted.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// A bad_alloc thrown while the memory it reports is still held: the
// memory comes back only once the runner is done with the exception.
struct HeldOutOfMemory : std::bad_alloc {
    HeldOutOfMemory() { memory_exhausted = true; }
    HeldOutOfMemory(const HeldOutOfMemory&) = default;
    ~HeldOutOfMemory() override { memory_exhausted = false; }
    const char* what() const noexcept override {
        return "out of memory while holding a cache far larger than any short string";
    }
};

std::atomic<bool> bystander_started{false};

void wait_for_bystander() {
    while (!bystander_started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

[[gnu::noinline]] void throw_error() {
    throw std::runtime_error("escaped a noexcept function");
}

void throw_through_noexcept() noexcept {
    throw_error();
}

template <class Stream>
void spoil(Stream& stream) {
    stream << std::hex << std::showbase << std::uppercase << std::setprecision(2)
           << std::setfill('*') << std::left;
    stream.width(9);
    stream.exceptions(std::ios_base::failbit);
    stream.clear(std::ios_base::goodbit);
    stream.setstate(std::ios_base::badbit);
}

void check_plain(const std::ostream& stream, const char* name, std::ios_base::fmtflags extra = {}) {
    VERDICT_CHECK(stream.flags() == (std::ios_base::dec | std::ios_base::skipws | extra), name);
    VERDICT_CHECK(stream.precision() == 6, name);
    VERDICT_CHECK(stream.width() == 0, name);
    VERDICT_CHECK(stream.fill() == ' ', name);
    VERDICT_CHECK(stream.exceptions() == std::ios_base::goodbit, name);
    VERDICT_CHECK(stream.rdstate() == std::ios_base::goodbit, name);
}

}  // namespace

VERDICT_TEST(prints_with_printf) {
    std::printf("printed with printf\n");
}

VERDICT_TEST(prints_with_printf_then_fails) {
    std::printf("printed before failing\n");
    VERDICT_FAIL("failing after printing");
}

VERDICT_TEST(runs_out_of_memory) {
    throw HeldOutOfMemory();
}

VERDICT_TEST(bystander) {
    bystander_started = true;
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

VERDICT_TEST(crash_segfault) {
    wait_for_bystander();
    touch_forbidden_page();
}

VERDICT_TEST(crash_abort) {
    wait_for_bystander();
    std::abort();
}

VERDICT_TEST(crash_stack_overflow) {
    wait_for_bystander();
    static_cast<void>(recurse(0));
}

VERDICT_TEST(crash_noexcept) {
    wait_for_bystander();
    throw_through_noexcept();
}

// Alone, with no bystander to wait for.
VERDICT_TEST(crash_segfault_alone) {
    touch_forbidden_page();
}

// Runs until its own name line is in the file standard output goes to
// (FAULT_SUITE_OUT), for ten seconds at most: a test that runs long shows
// its name while it runs.
VERDICT_TEST(sees_its_name_while_it_runs) {
    const char* path = std::getenv("FAULT_SUITE_OUT");
    VERDICT_CHECK(path != nullptr, "FAULT_SUITE_OUT names standard output's file");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end) {
        std::ifstream file(path);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        shown = text.find("test sees_its_name_while_it_runs ... ") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    VERDICT_CHECK(shown, "the name was written while the test ran");
}

VERDICT_TEST(spoils_streams) {
    spoil(std::cout);
    spoil(std::cerr);
    spoil(std::clog);
}

VERDICT_TEST(streams_are_plain) {
    check_plain(std::cout, "std::cout");
    check_plain(std::cerr, "std::cerr", std::ios_base::unitbuf);
    check_plain(std::clog, "std::clog");
    std::cout << 255 << ' ' << 3.14159265 << '\n';
}

int main(int argc, char** argv) {
    std::vector<const verdict::TestDescriptor*> tests{
        &prints_with_printf_test,   &prints_with_printf_then_fails_test,
        &runs_out_of_memory_test,   &bystander_test,
        &crash_segfault_test,       &crash_abort_test,
        &crash_stack_overflow_test, &crash_noexcept_test,
        &crash_segfault_alone_test, &sees_its_name_while_it_runs_test,
        &spoils_streams_test,       &streams_are_plain_test,
    };
    for (const verdict::TestDescriptor* test : faults::system_tests()) tests.push_back(test);
    verdict::test_main_static(argc, argv, tests);
}
