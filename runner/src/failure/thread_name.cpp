#include "failure/thread_name.hpp"

#include <atomic>
#include <optional>

#include "platform/thread.hpp"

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
    const std::string_view short_name = name.substr(0, platform::thread_name_limit());
    if (short_name == system_name) return;
    system_name = short_name;
    platform::name_current_thread(system_name.c_str());
}

std::string_view current_thread_name() {
    if (thread_name) return *thread_name;
    if (platform::on_main_thread()) return "main";
    return "<unnamed>";
}

std::uint64_t current_thread_id() {
    const std::uint64_t id = platform::current_thread_id();
    if (id != 0) return id;
    // Only when the system has no identifier: a process-wide counter from 1.
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t fallback = next.fetch_add(1);
    return fallback;
}

}  // namespace verdict
