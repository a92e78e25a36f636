#include "platform/thread.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace verdict::platform {

std::uint64_t current_thread_id() noexcept {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

bool on_main_thread() noexcept {
    return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid));
}

// Linux keeps 15 bytes and the terminating NUL.
std::size_t thread_name_limit() noexcept { return 15; }

void name_current_thread(const char* name) noexcept { pthread_setname_np(pthread_self(), name); }

}  // namespace verdict::platform
