#pragma once

#include <string_view>

#include "capture/output_buffer.hpp"

namespace verdict {

// The table of what each thread runs, for the handlers of signals and exits
// to read at any moment. It grows with the threads and never moves or frees
// a slot while the process runs, so a handler may walk it without a lock.

// What a handler sees of one thread.
struct RunningView {
    std::string_view test;                 // the test's name
    bool own = false;                      // the thread the handler runs on
    bool worker = false;                   // a verdict::thread working for `test`
    const OutputBuffer* output = nullptr;  // the test's captured output so far, if captured
};

// Hands every running test to `visit` (a plain function, callable from a
// handler) with `context`, in no set order. A test's verdict::threads come
// too, as workers: callers skip them where they would name a test twice.
void for_each_running(void (*visit)(const RunningView&, void*), void* context) noexcept;

// Whether the calling thread runs a test or works for one.
[[nodiscard]] bool runs_a_test() noexcept;

// The name of the test the calling thread runs itself (not as a
// verdict::thread of it), or null.
[[nodiscard]] const std::string_view* running_test_name() noexcept;

// Tests that ran on a thread that could get no slot (memory was short when
// the thread started): a handler can only count them.
[[nodiscard]] std::size_t unnamed_running_tests() noexcept;

// Gives the calling thread its slot and a fault stack, so that a
// stack overflow reaches the handler too; both last until the thread ends.
// Idempotent, and done by the first RunningTest of a thread.
void prepare_thread_for_signals() noexcept;

// Whether `address` lies just below the calling thread's stack: where a
// stack that overflowed faults. Reads only what prepare_thread_for_signals noted.
[[nodiscard]] bool below_own_stack(const void* address) noexcept;

// While it lives, the calling thread's running test is `name` for the
// handlers, with its capture buffer read from where the thread's capture
// keeps it.
class RunningTest {
  public:
    explicit RunningTest(const std::string_view& name) noexcept;
    ~RunningTest();
    RunningTest(const RunningTest&) = delete;
    RunningTest& operator=(const RunningTest&) = delete;
};

}  // namespace verdict
