#pragma once

#include "capture/output_buffer.hpp"

namespace verdict {

// While it lives, everything the current thread writes to std::cout,
// std::cerr and std::clog goes into `buffer` instead of the process's output.
// Other threads are untouched.
class ScopedCapture {
  public:
    explicit ScopedCapture(OutputBuffer& buffer);
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

  private:
    OutputBuffer* previous_;
};

// The current thread's capture buffer, or null when its output is not captured.
[[nodiscard]] OutputBuffer* current_capture();

// Routes the standard streams through the per-thread capture; idempotent.
void install_output_router();

}  // namespace verdict
