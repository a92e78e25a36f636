#pragma once

// Deterministic text shaped like test output: mostly ASCII log lines, with
// the characters every escaper cares about mixed in (quotes, backslashes,
// markup, control characters, multi-byte UTF-8) and ill-formed UTF-8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

using namespace std::string_view_literals;

struct Fragment {
    std::string_view text;
    unsigned weight;
};

// Weights sum to 100; plain ASCII lines take 70 of them.
inline constexpr std::array<Fragment, 8> mixed_fragments{{
    {"running step 17 of 42: loading shipment fixtures from the recorder\n"sv, 40},
    {"    at dashboard::edit::apply (src/edit.cpp:128) value=0x7ffd1234 ok\n"sv, 30},
    {"\tnote: \"quoted\" text with a back\\slash and a path C:\\tmp\\x\n"sv, 8},
    {"<row id='7'>&amp; a < b > c ]]> <?pi?> </row>\r\n"sv, 6},
    {"na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xE4\xBB\xB7\xE6\xA0\xBC \xE2\x82\xAC"
     "42 "
     "\xF0\x9F\x98\x80 \xEF\xBF\xBE\n"sv,
     8},
    {"\x1B[31mred\x1B[0m bell\x07 nul\x00 del\x7F form\x0C\n"sv, 3},
    {"bad: \xFF\xFE lone \x80 cut \xE2\x82 surrogate \xED\xA0\x80 high \xF4\x90\x80\x80 "
     "overlong \xC0\xAF\n"sv,
     4},
    {"0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"sv, 1},
}};

// `size` bytes of mixed text, the same for the same size. The last fragment
// is cut to fit, possibly inside a character.
[[nodiscard]] inline std::string mixed_text(std::size_t size) {
    std::string text;
    text.reserve(size);
    std::uint32_t state = 0x2545F491;
    while (text.size() < size) {
        state = state * 1664525U + 1013904223U;
        unsigned pick = (state >> 8) % 100;
        std::string_view chosen = mixed_fragments.back().text;
        for (const Fragment& fragment : mixed_fragments) {
            if (pick < fragment.weight) {
                chosen = fragment.text;
                break;
            }
            pick -= fragment.weight;
        }
        text.append(chosen.substr(0, size - text.size()));
    }
    return text;
}

}  // namespace bench
