#pragma once

#include <sys/uio.h>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "output/write_all.hpp"

namespace verdict {

// A write to the report's output failed; the run or listing ends with status 101.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "{description} (os error {number})", as io errors are reported.
[[nodiscard]] std::string describe_errno(int error);

// Where a report goes: standard output, the JUnit copy or the log file, by
// descriptor. Every write goes out at once, in one piece where the system
// allows, so reports stay current through pipes.
class Sink {
  public:
    // Looks once at what `fd` is: a write to a file or a device needs no
    // guard against SIGPIPE.
    explicit Sink(int fd) : fd_(fd), risk_(pipe_signal_risk(fd)) {}

    // Throws OutputError when the bytes cannot be written.
    void write(std::string_view bytes) const;

    // Writes the pieces as one piece of output, in as few system calls as
    // the system allows.
    void write(std::span<const std::string> pieces) const;

    // Keeps `bytes` back to go out with the next write (see held_output.hpp);
    // false when the caller must write them now.
    [[nodiscard]] bool hold(std::string_view bytes) const;

  private:
    // Writes `pieces` after what is held, into whose room, `pieces[0]`, it
    // goes; without anything held, that piece stays empty.
    void write_after_held(std::span<iovec> pieces) const;

    int fd_;
    PipeSignalRisk risk_;
};

}  // namespace verdict
