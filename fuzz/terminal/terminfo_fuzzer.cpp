// Feeds arbitrary bytes to the compiled-entry reader and, when they read as an
// entry, builds a palette from it, which expands its setaf.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/palette.hpp"
#include "terminal/terminfo.hpp"

namespace {

// Whatever the reader returns was copied out of the input.
void check(const verdict::terminal::Terminfo& entry, std::size_t input_size) {
    const auto fits = [input_size](const std::optional<std::string>& text) {
        return !text || text->size() < input_size;
    };
    for (const auto& text : entry.strings) {
        if (!fits(text)) __builtin_trap();
    }
    for (const auto& text : entry.extended_strings) {
        if (!fits(text.value) || text.name.size() >= input_size) __builtin_trap();
    }
    if (entry.booleans.size() + entry.numbers.size() + entry.strings.size() > input_size) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = verdict::terminal::parse_terminfo(bytes);
    if (const auto* entry = std::get_if<verdict::terminal::Terminfo>(&result)) {
        check(*entry, size);
        const auto palette = verdict::terminal::palette_from(*entry);
        for (int colour = 0; colour < verdict::terminal::Palette::colour_count; ++colour) {
            (void)palette.foreground(colour);
        }
    }
    return 0;
}
