/*
 * Appends a word to a line, between the palette's colour start and reset, or plain when no start
 * is available.
 */
#include "output/colours.hpp"

namespace verdict {

void Colours::append(std::string& line, std::string_view word, Colour colour) const {
    const std::optional<std::string> start =
        palette_ ? palette_->foreground(static_cast<int>(colour)) : std::nullopt;
    if (!start) {
        line += word;
        return;
    }
    line += *start;
    line += word;
    line += palette_->reset();
}

}  // namespace verdict
