#pragma once

#include <cstdint>

namespace verdict::platform {

// The system's identifier of a process.
using ProcessId = std::int64_t;

[[nodiscard]] ProcessId current_process_id() noexcept;

// Ends the process with `status` at once: no exit handlers, no destructors,
// no flush of C stdio. A signal handler or a forked child may call it.
[[noreturn]] void exit_now(int status) noexcept;

// Removes `name` from the process environment, so processes started later
// do not inherit it.
void unset_environment(const char* name) noexcept;

// Has `hook` run on quick_exit, as std::at_quick_exit does. A C runtime
// without quick_exit (Windows' msvcrt) never calls it.
void on_quick_exit(void (*hook)()) noexcept;

// Has `action` run in the child after every fork, before fork returns there.
// Systems without fork never call it.
void on_fork_in_child(void (*action)()) noexcept;

}  // namespace verdict::platform
