#pragma once

// The character-data rule carried out step by step, as the reference that the
// one-pass implementation is compared with (by unit tests and the fuzzer).

#include <string>
#include <string_view>
#include <utility>

namespace cdata_reference {

inline void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos;
         start = found + from.size()) {
        out.append(text, start, found - start);
        out += to;
    }
    out.append(text, start);
    text = std::move(out);
}

// The character-data steps carried out one after another. Only the empty
// sections that line feeds make are removed, never text the output held:
// "\x01" marks the openings that line feeds bring (the text cannot hold it,
// as control characters become U+FFFD first).
inline std::string cdata_step_by_step(std::string text) {
    replace_all(text, "]]>", "]]]]><![CDATA[>");
    replace_all(text, "<?", "<]]><![CDATA[?");
    replace_all(text, "\n", "]]>&#xA;\x01");
    replace_all(text, "\x01]]>", "");
    replace_all(text, "\x01", "<![CDATA[");
    return "<![CDATA[" + text + "]]>";
}

}  // namespace cdata_reference
