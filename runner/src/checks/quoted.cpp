#include <utf8proc.h>

#include <string>
#include <string_view>

#include "text/numbers.hpp"
#include "text/utf8.hpp"
#include "verdict/debug.hpp"

namespace verdict {
namespace {

// Printable ASCII that needs no escape: written in runs.
constexpr bool plain_ascii(char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

bool extends_grapheme(char32_t code_point) {
    if (code_point < 0x300) return false;
    const utf8proc_property_t* property =
        utf8proc_get_property(static_cast<utf8proc_int32_t>(code_point));
    // The grapheme break class Extend also holds the emoji skin tone
    // modifiers (Sk); they are symbols rather than marks and stay as they are.
    return property->boundclass == UTF8PROC_BOUNDCLASS_EXTEND &&
           property->category != UTF8PROC_CATEGORY_SK;
}

bool printable(char32_t code_point) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return false;
        case UTF8PROC_CATEGORY_ZS:
            return code_point == U' ';
        default:
            return true;
    }
}

void append_unicode_escape(std::string& out, char32_t code_point) {
    out += "\\u{";
    int shift = 20;
    while (shift > 0 && (code_point >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += hex_digit(code_point >> shift);
    out += '}';
}

// `encoded` is the character's UTF-8 form, written when no escape applies.
void write_character(std::string& out, char32_t code_point, std::string_view encoded) {
    switch (code_point) {
        case U'\0':
            out += "\\0";
            return;
        case U'\t':
            out += "\\t";
            return;
        case U'\n':
            out += "\\n";
            return;
        case U'\r':
            out += "\\r";
            return;
        case U'"':
        case U'\\':
            out += '\\';
            out += static_cast<char>(code_point);
            return;
        default:
            break;
    }
    if (extends_grapheme(code_point) || !printable(code_point)) {
        append_unicode_escape(out, code_point);
    } else {
        out += encoded;
    }
}

}  // namespace

// A character is quoted as a text's character would be, but for the quotes:
// `'` is escaped and `"` is not. A byte outside ASCII is no character alone.
void write_quoted_char(std::string& out, char c) {
    out += '\'';
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
        out += "\\x";
        out += hex_digit(byte >> 4);
        out += hex_digit(byte);
    } else if (c == '\'' || c == '"') {
        if (c == '\'') out += '\\';
        out += c;
    } else {
        write_character(out, byte, std::string_view(&c, 1));
    }
    out += '\'';
}

void write_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && plain_ascii(text[run])) ++run;
        out.append(text.substr(pos, run - pos));
        pos = run;
        if (pos == text.size()) break;

        const utf8::Decoded decoded = utf8::decode_at(text, pos);
        write_character(out, decoded.code_point,
                        decoded.valid ? text.substr(pos, decoded.length) : utf8::replacement_bytes);
        pos += decoded.length;
    }
    out += '"';
}

}  // namespace verdict
