/*
 * Finds the commas that separate a macro's arguments by scanning their source text, without a real
 * parser. separators tracks bracket depth and jumps over literals, pieces cuts at the positions
 * found, and the two public functions choose which cuts to use. The results are views into the
 * text passed in, so that text must outlive them.
 */
#include "checks/operands.hpp"

#include <cctype>
#include <string>

namespace verdict {
namespace {

std::string_view trimmed(std::string_view text) {
    // The cast keeps isspace defined for bytes above 0x7F, which may be negative as char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    return text;
}

// The index just past the literal that opens at `at` (a quote), escapes
// skipped; raw string literals hold no backslash escapes.
std::size_t past_literal(std::string_view text, std::size_t at) {
    const char quote = text[at];
    const bool raw = quote == '"' && at > 0 && text[at - 1] == 'R';
    if (raw) {
        const std::size_t open = text.find('(', at);
        if (open == std::string_view::npos) return text.size();
        // The delimiter before the parenthesis is part of the end mark: `R"x(a)"b)x"` ends at
        // `)x"`, not at the first `)"`.
        const std::string closing = ')' + std::string(text.substr(at + 1, open - at - 1)) + '"';
        const std::size_t close = text.find(closing, open);
        return close == std::string_view::npos ? text.size() : close + closing.size();
    }
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            return i + 1;
        }
    }
    return text.size();
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A quote that opens a literal, not a digit separator (1'000).
bool opens_literal(std::string_view text, std::size_t at) {
    if (text[at] == '"') return true;
    // In `1'000` the quote stands between `1` and `0`, both hex digits, so it opens nothing.
    return at == 0 || !std::isxdigit(static_cast<unsigned char>(text[at - 1])) ||
           !(at + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 1])));
}

// The positions of the separating commas; with `angles`, commas inside `<...>`
// after a name are not separators.
std::vector<std::size_t> separators(std::string_view text, bool angles) {
    std::vector<std::size_t> commas;
    int depth = 0;
    int angle_depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '"' || c == '\'') && opens_literal(text, i)) {
            // One back, as the loop's own increment then lands just past the literal.
            i = past_literal(text, i) - 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (angles && depth == 0 && c == '<' && i > 0 && is_name_char(text[i - 1]) &&
                   !(i + 1 < text.size() && (text[i + 1] == '<' || text[i + 1] == '='))) {
            // A `<` counts only directly after a name, so `a < b` with a space opens nothing.
            ++angle_depth;
        } else if (angles && depth == 0 && c == '>' && angle_depth > 0) {
            --angle_depth;
        } else if (c == ',' && depth == 0 && angle_depth == 0) {
            commas.push_back(i);
        }
    }
    return commas;
}

std::vector<std::string_view> pieces(std::string_view text, const std::vector<std::size_t>& at) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (const std::size_t comma : at) {
        out.push_back(trimmed(text.substr(start, comma - start)));
        start = comma + 1;
    }
    out.push_back(trimmed(text.substr(start)));
    return out;
}

}  // namespace

std::optional<std::vector<std::string_view>> split_operands(std::string_view arguments,
                                                            std::size_t count) {
    // Plain commas are tried first. `f<a, b>(x), y` has two of them, so three pieces; for a count
    // of 2 the second pass ignores the one inside `<...>` and leaves the two operands.
    for (const bool angles : {false, true}) {
        const std::vector<std::size_t> commas = separators(arguments, angles);
        if (commas.size() + 1 == count) return pieces(arguments, commas);
    }
    return std::nullopt;
}

std::string_view condition_text(std::string_view arguments, bool has_message) {
    if (!has_message) return trimmed(arguments);
    // Only the last comma is used, so an extra one from `f<a, b>(x)` in the condition does not
    // move the cut.
    const std::vector<std::size_t> commas = separators(arguments, false);
    if (commas.empty()) return trimmed(arguments);
    return trimmed(arguments.substr(0, commas.back()));
}

}  // namespace verdict
