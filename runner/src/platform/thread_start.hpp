#pragma once

namespace verdict::platform {

// Every thread the process starts, a test's std::thread or a pool of the
// code under test, runs this first, before its own function. The runner
// defines it. Linux only, by interposing pthread_create; elsewhere it is
// never called, and the runner's own threads prepare themselves.
void on_thread_start() noexcept;

// The lowest address of the calling thread's stack, or null when the system
// does not say. Found with the thread-start hook, so that a program linked
// statically keeps the one as it keeps the other.
[[nodiscard]] const void* current_stack_low() noexcept;

}  // namespace verdict::platform
