#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/palette.hpp"

namespace verdict {

// A write to the report's output failed; the run or listing ends with status 101.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "{description} (os error {number})", as io errors are reported.
[[nodiscard]] std::string describe_errno(int error);

enum class Colour { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

// A file descriptor as a report sink. Every write goes out at once, in one
// piece where the system allows, so reports stay current through pipes.
class Sink {
  public:
    explicit Sink(int fd) : fd_(fd) {}

    // Throws OutputError when the bytes cannot be written.
    void write(std::string_view bytes) const;

    // Writes the pieces as one piece of output, in as few system calls as
    // the system allows.
    void write(std::span<const std::string> pieces) const;

  private:
    int fd_;
};

// Standard output, with the colours of the terminal found at the start of a run.
class Console {
  public:
    explicit Console(Sink sink, std::optional<terminal::Palette> palette = std::nullopt)
        : sink_(sink), palette_(std::move(palette)) {}

    void write(std::string_view bytes) const { sink_.write(bytes); }
    void write(std::span<const std::string> pieces) const { sink_.write(pieces); }

    // Appends `word` to `line`, coloured when colour is on and the terminal shows it.
    void append_coloured(std::string& line, std::string_view word, Colour colour) const;

  private:
    Sink sink_;
    std::optional<terminal::Palette> palette_;
};

}  // namespace verdict
