#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "env.hpp"
#include "terminal/terminfo.hpp"

namespace verdict::terminal {

// The bytes that colour words on the terminal found when the run starts,
// worked out once.
class Palette {
  public:
    static constexpr int colour_count = 8;
    using Foregrounds = std::array<std::optional<std::string>, colour_count>;

    Palette(Foregrounds foregrounds, std::string reset)
        : foregrounds_(std::move(foregrounds)), reset_(std::move(reset)) {}

    // The bytes that switch the foreground to `colour` (0-7), or nullopt when
    // this terminal cannot show it (then the word is written uncoloured).
    [[nodiscard]] std::optional<std::string> foreground(int colour) const;
    [[nodiscard]] const std::string& reset() const { return reset_; }

  private:
    Foregrounds foregrounds_;
    std::string reset_;
};

// Colour through "setaf", offered only when the entry has both "setaf" and
// "setab" and more "colors" than the colour's number; reset is "sgr0".
[[nodiscard]] Palette palette_from(const Terminfo& entry);

// The built-in description used for mintty when TERM names no entry.
[[nodiscard]] Palette mintty_palette();

// The palette of the terminal named by TERM, the mintty fallback, or nullopt.
[[nodiscard]] std::optional<Palette> detect_palette(const EnvLookup& env);

// The palette of a Windows console, for when detect_palette finds none:
// mintty's sequences, which the console's sink turns into text attributes
// (console_colour.hpp).
[[nodiscard]] Palette console_palette();

}  // namespace verdict::terminal
