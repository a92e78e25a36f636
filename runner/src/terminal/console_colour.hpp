#pragma once

#include <cstdint>
#include <string_view>

namespace verdict::terminal {

// A Windows console's text attributes: the foreground in the low four bits
// (blue 1, green 2, red 4, intensity 8), the background in the next four.
using ConsoleAttributes = std::uint16_t;

// What colour needs of a console: the real one calls the system, a test's
// own records the calls.
class ConsoleScreen {
  public:
    virtual ~ConsoleScreen() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void set_attributes(ConsoleAttributes attributes) = 0;
};

// `start` with its foreground changed to the ANSI colour `colour` (0-7);
// the background and the intensity stay as they were.
[[nodiscard]] ConsoleAttributes with_foreground(ConsoleAttributes start, int colour);

// Writes `bytes` to `screen`, turning the colour sequences of the console's
// palette (ESC "[3" n "m" and ESC "[0m") into attribute changes: a colour
// changes the foreground of `start`, a reset restores `start`. Every other
// byte is written as it is, and the text between two changes in one piece.
void write_to_console(std::string_view bytes, ConsoleAttributes start, ConsoleScreen& screen);

}  // namespace verdict::terminal
