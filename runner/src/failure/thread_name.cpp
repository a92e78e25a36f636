#include "failure/thread_name.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <optional>

namespace verdict {
namespace {

thread_local std::optional<std::string> thread_name;
// What the system holds, so a reused thread renames itself only when needed.
thread_local std::string system_name;

}  // namespace

void set_current_thread_name(std::string_view name) {
    // A reused thread keeps the room of its last name.
    if (thread_name) {
        thread_name->assign(name);
    } else {
        thread_name.emplace(name);
    }
    // Linux keeps at most 15 bytes of a thread's name.
    const std::string_view short_name = name.substr(0, 15);
    if (short_name == system_name) return;
    system_name = short_name;
    pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string_view current_thread_name() {
    if (thread_name) return *thread_name;
    if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return "main";
    return "<unnamed>";
}

std::uint64_t current_thread_id() {
    const auto id = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    if (id != 0) return id;
    // Only when the system has no identifier: a process-wide counter from 1.
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t fallback = next.fetch_add(1);
    return fallback;
}

}  // namespace verdict
