#include "platform/thread.hpp"

#include <limits.h>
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
std::size_t thread_name_limit() noexcept {
    return 15;
}

void name_current_thread(const char* name) noexcept {
    pthread_setname_np(pthread_self(), name);
}

// A joined thread hands its thread block to the next thread started, which
// must not find this thread's values of thread-specific keys (the C library
// clears them only at an orderly end): they are cleared here, every key,
// those not in use refused harmlessly.
void end_current_thread() noexcept {
    for (pthread_key_t key = 0; key < PTHREAD_KEYS_MAX; ++key) {
        static_cast<void>(::pthread_setspecific(key, nullptr));
    }
    for (;;) ::syscall(SYS_exit, 0);
}

}  // namespace verdict::platform
