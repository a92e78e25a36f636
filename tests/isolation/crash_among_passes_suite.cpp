// A test that crashes its worker after starting a program of its own,
// between tests that pass, and a death check: built and run on every
// system, where the rest of isolation_suite needs POSIX.
// crash_among_passes_tests.cpp reads the run.

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "verdict/death.hpp"
#include "verdict/test.hpp"

namespace {

// A copy of this program started with this setting waits, as a program a
// test started and forgot would, and is never a test run.
constexpr const char* waiter_setting = "CRASH_SUITE_WAITER";

const bool is_waiter = [] {
    if (std::getenv(waiter_setting) == nullptr) return false;
    std::this_thread::sleep_for(std::chrono::minutes(2));
    std::_Exit(0);
}();

// Starts a copy of this program that waits, holding none of the run's
// output: a run that waited for it would not show it left behind. Its
// process id, or 0.
long start_waiter() {
#ifdef _WIN32
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    ::SetEnvironmentVariableW(L"CRASH_SUITE_WAITER", L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    std::wstring line = L"waiter";
    const BOOL made = ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, nullptr, &startup, &started);
    ::SetEnvironmentVariableW(L"CRASH_SUITE_WAITER", nullptr);
    if (made == 0) return 0;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return static_cast<long>(started.dwProcessId);
#else
    std::string setting = std::string(waiter_setting) + "=1";
    char name[] = "waiter";
    char* argv[] = {name, nullptr};
    char* envp[] = {setting.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    pid_t child = 0;
    const int error = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? static_cast<long>(child) : 0;
#endif
}

}  // namespace

VERDICT_TEST(first_passes) {
    VERDICT_CHECK(!is_waiter);
}

// A write to no memory, left to the system even under the undefined
// behaviour sanitizer, which would end the worker with a status of its own.
__attribute__((no_sanitize("undefined"))) void write_nowhere() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

VERDICT_TEST(crashes_after_starting_a_program) {
    const long waiter = start_waiter();
    VERDICT_CHECK(waiter != 0, "the waiting program did not start");
    if (const char* path = std::getenv("CRASH_SUITE_PIDS")) std::ofstream(path) << waiter << '\n';
    std::cout << "about to crash" << std::endl;
    write_nowhere();
}

// The check's statement runs in a process of its own, as the worker does.
VERDICT_TEST(death_check_sees_an_abort) {
    VERDICT_CHECK_DEATH(std::abort());
}

VERDICT_TEST(last_passes) {
    std::cout << "the last test ran" << std::endl;
}
