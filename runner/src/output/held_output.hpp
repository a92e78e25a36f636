#pragma once

#include <string_view>

#include "platform/handle.hpp"

namespace verdict {

// Bytes of a report kept back for a moment instead of written at once: the
// pretty report's "test NAME ... " while a lone test thread runs that test.
// When the test is short they go out with its result, in one write instead
// of two; when it runs long, the run's main thread writes them
// (release_held_output), so a test that hangs still shows its name. One
// piece is held at a time, for one file, in a buffer of the process
// that a crash report can write from a signal handler.

// While it lives, Sink::hold keeps bytes back; at its end they go out.
class OutputHolding {
  public:
    OutputHolding() noexcept;
    ~OutputHolding();
    OutputHolding(const OutputHolding&) = delete;
    OutputHolding& operator=(const OutputHolding&) = delete;
};

// Whether an OutputHolding lives, so someone must release what is held.
[[nodiscard]] bool holding_output() noexcept;

// Keeps `bytes` back for `file`; false when they must be written now instead
// (no OutputHolding, something else held, or too long to keep).
[[nodiscard]] bool hold_output(platform::NativeHandle file, std::string_view bytes) noexcept;

// What is held for `file`, and dropping it once written.
[[nodiscard]] std::string_view held_output(platform::NativeHandle file) noexcept;
void forget_held_output() noexcept;

// Writes what is held; throws OutputError when it cannot.
void release_held_output();

// The same from a signal handler, or at a crash: errors are ignored.
void release_held_output_at_crash() noexcept;

}  // namespace verdict
