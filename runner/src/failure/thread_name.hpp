#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verdict {

// Names the current thread: the full name for failure reports, and as much of
// it as the operating system keeps for debuggers and process listings.
void set_current_thread_name(std::string_view name);

// "main" for the process's main thread, "<unnamed>" for a thread nobody named.
// Valid until the thread is named again.
[[nodiscard]] std::string_view current_thread_name();

// The operating system's identifier of the current thread.
[[nodiscard]] std::uint64_t current_thread_id();

}  // namespace verdict
