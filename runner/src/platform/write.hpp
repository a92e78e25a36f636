#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/handle.hpp"

namespace verdict::platform {

// One piece of a gathered write. On POSIX it is laid out as iovec, so the
// pieces go to writev as they are.
struct WritePiece {
    void* base;
    std::size_t length;
};

// SIGPIPE. Tests, and programs they start, must meet it at its default, so
// the runner never ignores it; its own writes must never die of it, so they
// run with it blocked wherever they can raise it. The main thread keeps it
// blocked for the whole run. A test thread gives it back to its tests for
// good and blocks it only around a write of the runner's to a pipe or a
// socket: a write to a file or a terminal raises no SIGPIPE, so a passing
// test's result line costs one system call. A write that met a gone reader
// takes the SIGPIPE it raised.

// Blocks SIGPIPE on the calling thread for good; threads it starts from now
// on inherit that. The first call, on the main thread before any test, also
// notes whether the process had it blocked already.
void keep_pipe_signal_blocked() noexcept;

// Gives the calling thread SIGPIPE as the process had it before the runner
// kept it blocked: while it lives on a thread that keeps it blocked (a
// system call at each end), for good on any other (on its first test only).
class PipeSignalForTest {
  public:
    PipeSignalForTest() noexcept;
    ~PipeSignalForTest();
    PipeSignalForTest(const PipeSignalForTest&) = delete;
    PipeSignalForTest& operator=(const PipeSignalForTest&) = delete;

  private:
    bool reblock_ = false;
};

// While it lives, SIGPIPE is blocked on the calling thread.
class PipeSignalBlock {
  public:
    PipeSignalBlock() noexcept;
    ~PipeSignalBlock();
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

  private:
    bool restore_ = false;
    bool blocked_before_ = false;
};

// Whether a write to a file can raise SIGPIPE: it can to a pipe, a FIFO or
// a socket (or a file not known), never to a plain file or a device.
enum class PipeSignalRisk : bool { None, Possible };
[[nodiscard]] PipeSignalRisk pipe_signal_risk(NativeHandle file) noexcept;

// Takes the SIGPIPE that a write failing with EPIPE raised on this thread
// while it was blocked, so that it never arrives later.
void discard_pipe_signal() noexcept;

// Flushes C stdio's standard output and error when they hold output not yet
// written, so that what a program printed before a write of the runner's
// stands before it. Costs a look at each buffer when they are empty. Takes
// the streams' locks: not for signal handlers.
void flush_pending_stdio() noexcept;

// Whether C stdio's standard output or error holds output not yet written.
[[nodiscard]] bool stdio_pending() noexcept;

// What write_all returns when the system took no byte and gave no error.
inline constexpr int wrote_nothing = -1;

// Writes every byte of `pieces` to `file`, going on after interrupted and
// partial writes, with SIGPIPE blocked unless `risk` says the write cannot
// raise it. Returns 0, or the errno of the write that failed. Touches no
// heap and takes no lock, so a signal handler may call it.
[[nodiscard]] int write_all(NativeHandle file, std::span<WritePiece> pieces,
                            PipeSignalRisk risk = PipeSignalRisk::Possible) noexcept;
[[nodiscard]] int write_all(NativeHandle file, std::string_view bytes,
                            PipeSignalRisk risk = PipeSignalRisk::Possible) noexcept;

// One write of at most `size` bytes, as the system takes it, with no signal
// handling around it: the number written, or a negative number.
[[nodiscard]] std::ptrdiff_t write_once(NativeHandle file, const char* bytes,
                                        std::size_t size) noexcept;

}  // namespace verdict::platform
