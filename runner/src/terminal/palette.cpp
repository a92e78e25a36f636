/*
 * Works out the byte sequences for eight foreground colours and the reset, either from a
 * terminal's description or from fixed ANSI ones. Description strings are expanded per colour and
 * stripped of padding marks while the palette is built, so later lookups only read stored text.
 */
#include "terminal/palette.hpp"

#include <utility>

#include "terminal/database.hpp"
#include "terminal/parameters.hpp"

namespace verdict::terminal {

namespace {

// Each colour is worked out with the static variables at zero, as a fresh
// process would see them.
[[nodiscard]] std::optional<std::string> expand_colour(std::string_view setaf, int colour) {
    const Parameter parameter = colour;
    auto bytes = expand(setaf, std::span(&parameter, 1));
    // Padding is removed after the expansion, from the finished bytes. A failed expansion leaves
    // just this colour without a sequence.
    if (const auto* text = std::get_if<std::string>(&bytes)) return without_padding(*text);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Palette::foreground(int colour) const {
    if (colour < 0 || colour >= colour_count) return std::nullopt;
    return foregrounds_[static_cast<std::size_t>(colour)];
}

Palette palette_from(const Terminfo& entry) {
    const auto setaf = string_at(entry, capability::set_a_foreground);
    const bool has_setab = string_at(entry, capability::set_a_background).has_value();
    // A missing number counts as 0 and so offers no colour. With 4, colours 0 to 3 are filled and
    // 4 to 7 stay empty.
    const auto colors = number_at(entry, capability::max_colors).value_or(0);
    Palette::Foregrounds foregrounds;
    for (int colour = 0; colour < Palette::colour_count; ++colour) {
        if (setaf && has_setab && colors > colour) {
            foregrounds[static_cast<std::size_t>(colour)] = expand_colour(*setaf, colour);
        }
    }
    // sgr0 takes no parameters, so it is written as stored.
    const auto sgr0 = string_at(entry, capability::exit_attribute_mode);
    return Palette(std::move(foregrounds), without_padding(sgr0.value_or("")));
}

Palette mintty_palette() {
    Palette::Foregrounds foregrounds;
    for (int colour = 0; colour < Palette::colour_count; ++colour) {
        foregrounds[static_cast<std::size_t>(colour)] = "\x1b[3" + std::to_string(colour) + "m";
    }
    return Palette(std::move(foregrounds), "\x1b[0m");
}

std::optional<Palette> detect_palette(const EnvLookup& env) {
    if (const auto term = env("TERM")) {
        // An entry that is found settles the matter even when it offers no colours; the mintty
        // check is reached only without one.
        if (const auto entry = find_terminfo(*term, env)) return palette_from(*entry);
    }
    if (env("MSYSCON") == std::optional<std::string>("mintty.exe")) return mintty_palette();
    return std::nullopt;
}

Palette console_palette() {
    return mintty_palette();
}

}  // namespace verdict::terminal
