#pragma once

#include <cstddef>
#include <cstdint>

namespace verdict::platform {

// The system's identifier of the calling thread; 0 when it has none.
[[nodiscard]] std::uint64_t current_thread_id() noexcept;

// Whether the calling thread is the process's first thread.
[[nodiscard]] bool on_main_thread() noexcept;

// How many bytes of a thread's name the system keeps.
[[nodiscard]] std::size_t thread_name_limit() noexcept;

// Gives the calling thread `name` (NUL-terminated, at most
// thread_name_limit() bytes) for debuggers and process listings.
void name_current_thread(const char* name) noexcept;

// Ends the calling thread alone, unwinding nothing and running no
// destructor. A join on it still returns; a detached one keeps its stack
// for good.
[[noreturn]] void end_current_thread() noexcept;

}  // namespace verdict::platform
