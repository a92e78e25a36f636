#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/handle.hpp"
#include "platform/terminal.hpp"
#include "platform/write.hpp"

namespace verdict {

// A write to the report's output failed; the run or listing ends with status 101.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "{description} (os error {number})", as io errors are reported.
[[nodiscard]] std::string describe_errno(int error);

// Where a report goes: standard output, the JUnit copy or the log file, by
// handle. Every write goes out at once, in one piece where the system
// allows, so reports stay current through pipes.
class Sink {
  public:
    // Looks once at what `file` is: a write to a file or a device needs no
    // guard against SIGPIPE.
    explicit Sink(platform::NativeHandle file)
        : file_(file), risk_(platform::pipe_signal_risk(file)) {}
    // A console that colours through text attributes: the colour sequences
    // of its palette become attribute changes from `start`, the attributes
    // it had when the run began (terminal/console_colour.hpp).
    Sink(platform::NativeHandle file, platform::ConsoleAttributes start)
        : file_(file), risk_(platform::pipe_signal_risk(file)), console_start_(start) {}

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
    void write_after_held(std::span<platform::WritePiece> pieces) const;
    void write_to_console(std::span<const platform::WritePiece> pieces) const;

    platform::NativeHandle file_;
    platform::PipeSignalRisk risk_;
    std::optional<platform::ConsoleAttributes> console_start_;
};

}  // namespace verdict
