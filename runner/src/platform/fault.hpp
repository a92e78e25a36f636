#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace verdict::platform {

// A fault or a stop from outside, as its handler sees it.
struct Fatal {
    // The signal's number on POSIX; the exception's code on Windows.
    int code = 0;
    // How a report names it, such as "SIGSEGV (segmentation fault)".
    std::string_view name;
    // Where a bad memory access touched, when the fault is one; else null.
    const void* address = nullptr;
};

// Runs on the thread the fault reached, on its fault stack where it has one,
// so it may make async-signal-safe calls only.
using FatalHandler = void (*)(const Fatal&) noexcept;

// Hands `on_fault` every fault and abort (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT; on Windows access violations and the like, and SIGABRT), and
// `on_stop` every stop from outside (SIGINT, SIGTERM) unless the process
// ignores it. Once `on_fault` returns, the action it replaced is put back
// and the fault takes its course, so the process ends as it would have. A
// stop's handler may return with the stop kept for later, the interrupted
// calls going on; resume_stop then ends it. A stop's Fatal lasts as long as
// the process, so its handler may keep it. Call once per process.
void catch_faults(FatalHandler on_fault, FatalHandler on_stop);

// Puts back the action the stop `code` replaced and lets the stop take its
// course. Async-signal-safe.
void resume_stop(int code) noexcept;

// While it lives, the calling thread's faults are handled on a stack of
// their own, so that a stack overflow reaches the handler too. Where the
// system handles faults on the thread's own stack, it holds nothing.
class FaultStack {
  public:
    FaultStack() noexcept;
    ~FaultStack();
    FaultStack(const FaultStack&) = delete;
    FaultStack& operator=(const FaultStack&) = delete;

  private:
    std::unique_ptr<std::byte[]> stack_;
    // The stack it replaced, put back at the end.
    void* replaced_start_ = nullptr;
    std::size_t replaced_size_ = 0;
    int replaced_flags_ = 0;
};

}  // namespace verdict::platform
