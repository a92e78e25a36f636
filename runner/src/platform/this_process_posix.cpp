#include "platform/this_process.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace verdict::platform {

ProcessId current_process_id() noexcept {
    return ::getpid();
}

void exit_now(int status) noexcept {
    ::_exit(status);
}

void unset_environment(const char* name) noexcept {
    ::unsetenv(name);
}

void on_quick_exit(void (*hook)()) noexcept {
    static_cast<void>(std::at_quick_exit(hook));
}

void on_fork_in_child(void (*action)()) noexcept {
    ::pthread_atfork(nullptr, nullptr, action);
}

}  // namespace verdict::platform
