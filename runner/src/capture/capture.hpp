#pragma once

#include <mutex>
#include <string_view>

#include "capture/output_buffer.hpp"

namespace verdict {

// Handed each write into a capture buffer as well, on the writing thread,
// once the bytes are in: a worker process ships what a test prints.
class CaptureSpill {
  public:
    // Called holding the buffer's lock, if it has one.
    virtual void took(std::string_view bytes) = 0;

  protected:
    CaptureSpill() = default;
    ~CaptureSpill() = default;
    CaptureSpill(const CaptureSpill&) = default;
    CaptureSpill& operator=(const CaptureSpill&) = default;
};

// While it lives, everything the current thread writes to std::cout,
// std::cerr and std::clog goes into `buffer` instead of the process's output.
// Other threads are untouched. Threads that share one buffer share `lock`,
// which every write to the buffer holds, and `spill`, which hears of each.
class ScopedCapture {
  public:
    explicit ScopedCapture(OutputBuffer& buffer, std::mutex* lock = nullptr,
                           CaptureSpill* spill = nullptr);
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

  private:
    OutputBuffer* previous_;
    std::mutex* previous_lock_;
    CaptureSpill* previous_spill_;
};

// While it lives, what the current thread writes goes to the process's
// output again, as on a thread of no test: a listener's hook that runs on a
// test's thread writes as the runner's report does, not into the test's output.
class CaptureSuspended {
  public:
    CaptureSuspended();
    ~CaptureSuspended();
    CaptureSuspended(const CaptureSuspended&) = delete;
    CaptureSuspended& operator=(const CaptureSuspended&) = delete;

  private:
    OutputBuffer* previous_;
    std::mutex* previous_lock_;
};

// The current thread's capture buffer, or null when its output is not captured.
[[nodiscard]] OutputBuffer* current_capture();

// Where the calling thread keeps its capture buffer's address: valid while
// the thread lives, so a signal handler on another thread can read it.
[[nodiscard]] OutputBuffer* const* capture_sink_address() noexcept;

// Appends to the current thread's capture buffer; false when it has none.
bool append_to_capture(std::string_view bytes);

// Routes the standard streams through the per-thread capture and notes their
// state as the run found them (see StreamWatch); idempotent.
void install_output_router();

// Hands what C stdio and the standard streams hold to the system, so that
// nothing printed is lost and it appears where it was printed. A reader that
// is gone costs the bytes, never the process.
void flush_standard_output() noexcept;

}  // namespace verdict
