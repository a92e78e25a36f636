#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/palette.hpp"

namespace verdict {

enum class Colour { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

// The colours of the terminal found at the start of a run, or none.
class Colours {
  public:
    explicit Colours(std::optional<terminal::Palette> palette = std::nullopt)
        : palette_(std::move(palette)) {}

    // Appends `word` to `line`, coloured when colour is on and the terminal shows it.
    void append(std::string& line, std::string_view word, Colour colour) const;

  private:
    std::optional<terminal::Palette> palette_;
};

}  // namespace verdict
