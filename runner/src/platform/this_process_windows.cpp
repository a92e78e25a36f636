#include "platform/this_process.hpp"

#include <windows.h>

#include <cstdlib>

namespace verdict::platform {

ProcessId current_process_id() noexcept {
    return ::GetCurrentProcessId();
}

void exit_now(int status) noexcept {
    // TerminateProcess, unlike ExitProcess, runs no DLL's detach code, which
    // could wait on a lock a stopped thread holds.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    ::ExitProcess(static_cast<UINT>(status));
}

void unset_environment(const char* name) noexcept {
    // The C runtime's copy and the one CreateProcess hands down.
    static_cast<void>(::_putenv_s(name, ""));
    ::SetEnvironmentVariableA(name, nullptr);
}

// msvcrt has no quick_exit, so nothing can call it.
void on_quick_exit(void (*)()) noexcept {}

// Windows has no fork.
void on_fork_in_child(void (*)()) noexcept {}

}  // namespace verdict::platform
