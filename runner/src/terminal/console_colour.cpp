/*
 * Replays a byte stream on a console that takes colours as attribute calls instead of escape
 * sequences. The writer scans for ESC, hands over the text collected so far, sets the attributes
 * for a recognised sequence and goes on behind it.
 */
#include "terminal/console_colour.hpp"

#include <optional>

namespace verdict::terminal {

namespace {

constexpr ConsoleAttributes colour_bits = 0x7;

struct Sequence {
    std::size_t length;
    std::optional<int> colour;  // none: the reset
};

// The palette's sequence at the start of `bytes`, if one is there.
[[nodiscard]] std::optional<Sequence> sequence_at(std::string_view bytes) {
    if (bytes.starts_with("\x1b[0m")) return Sequence{4, std::nullopt};
    // The size check comes first, so the reads at index 3 and 4 stay inside the view.
    if (bytes.size() >= 5 && bytes.starts_with("\x1b[3") && bytes[3] >= '0' && bytes[3] <= '7' &&
        bytes[4] == 'm') {
        return Sequence{5, bytes[3] - '0'};
    }
    return std::nullopt;
}

}  // namespace

ConsoleAttributes with_foreground(ConsoleAttributes start, int colour) {
    // ANSI numbers count red 1, green 2, blue 4; the console's bits are the
    // other way round.
    const auto bit = [colour](int ansi, ConsoleAttributes console) -> ConsoleAttributes {
        return (colour & ansi) != 0 ? console : 0;
    };
    // With start 0x1F and colour 1, bit(1, 4) gives 4, and 0x18 | 4 makes 0x1C.
    const auto foreground = static_cast<ConsoleAttributes>(bit(1, 4) | bit(2, 2) | bit(4, 1));
    return static_cast<ConsoleAttributes>((start & ~colour_bits) | foreground);
}

void write_to_console(std::string_view bytes, ConsoleAttributes start, ConsoleScreen& screen) {
    std::size_t text_start = 0;
    std::size_t at = bytes.find('\x1b');
    while (at != std::string_view::npos) {
        if (const auto sequence = sequence_at(bytes.substr(at))) {
            if (at > text_start) screen.write(bytes.substr(text_start, at - text_start));
            // Each colour is derived from `start`, not from the colour before it, so changes do
            // not build up. The last one stays in force after the return unless a reset follows.
            screen.set_attributes(sequence->colour ? with_foreground(start, *sequence->colour)
                                                   : start);
            text_start = at + sequence->length;
            at = bytes.find('\x1b', text_start);
        } else {
            // An ESC that begins no palette sequence stays part of the pending text.
            at = bytes.find('\x1b', at + 1);
        }
    }
    if (text_start < bytes.size()) screen.write(bytes.substr(text_start));
}

}  // namespace verdict::terminal
