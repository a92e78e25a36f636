#pragma once

#include <signal.h>
#include <sys/uio.h>

#include <span>
#include <string_view>

namespace verdict {

// While it lives, a write by the calling thread to a pipe whose reader is
// gone fails with EPIPE instead of ending the process; a SIGPIPE it raised is
// consumed. Only this thread is touched, so tests keep the default disposition.
class PipeSignalBlock {
  public:
    PipeSignalBlock() noexcept;
    ~PipeSignalBlock();
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

  private:
    sigset_t previous_;
};

// What write_all returns when the system took no byte and gave no error.
inline constexpr int wrote_nothing = -1;

// Writes every byte of `pieces` to `fd`, going on after interrupted and
// partial writes, with SIGPIPE blocked. Returns 0, or the errno of the write
// that failed. Touches no heap and takes no lock, so a signal handler may
// call it.
[[nodiscard]] int write_all(int fd, std::span<iovec> pieces) noexcept;
[[nodiscard]] int write_all(int fd, std::string_view bytes) noexcept;

}  // namespace verdict
