#include "text/xml.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "text/byte_scan.hpp"
#include "text/utf8.hpp"

namespace verdict {
namespace {

constexpr std::string_view section_open = "<![CDATA[";
constexpr std::string_view section_close = "]]>";
constexpr std::string_view line_break = "]]>&#xA;<![CDATA[";

constexpr bool allowed_control(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

constexpr bool allowed_in_xml(char32_t code_point) {
    return code_point >= 0x20 ? code_point != 0xFFFE && code_point != 0xFFFF
                              : allowed_control(static_cast<unsigned char>(code_point));
}

// Printable ASCII is always allowed; everything else is decoded and checked.
constexpr auto needs_look = [](std::uint64_t word) {
    return byte_scan::non_ascii_bytes(word) | byte_scan::bytes_below(word, 0x20);
};

constexpr auto byte_needs_look = [](unsigned char byte) { return byte < 0x20 || byte >= 0x80; };

// The character at `pos`, a byte that needs a look: how many bytes it takes,
// and whether XML forbids it (it then becomes U+FFFD).
struct XmlChar {
    std::size_t length;
    bool forbidden;
};

XmlChar xml_char_at(std::string_view text, std::size_t pos) {
    if (allowed_control(static_cast<unsigned char>(text[pos]))) return {1, false};
    const utf8::Decoded decoded = utf8::decode_at(text, pos);
    return {decoded.length, !decoded.valid || !allowed_in_xml(decoded.code_point)};
}

// `text` itself when XML can hold it as it is, else a repaired copy made in
// `storage`, whose room is reused from call to call.
std::string_view xml_text(std::string_view text, std::string& storage) {
    bool repaired = false;
    std::size_t start = 0;
    std::size_t pos = 0;
    while ((pos = byte_scan::find_next(text, pos, needs_look, byte_needs_look)) < text.size()) {
        const XmlChar found = xml_char_at(text, pos);
        if (found.forbidden) {
            if (!repaired) {
                storage.clear();
                repaired = true;
            }
            storage.append(text.substr(start, pos - start));
            storage.append(utf8::replacement_bytes);
            start = pos + found.length;
        }
        pos += found.length;
    }
    if (!repaired) return text;
    storage.append(text.substr(start));
    return storage;
}

// Character data stops where XML text does, and at "]" and "<".
constexpr auto cdata_look_word = [](std::uint64_t word) {
    return needs_look(word) | byte_scan::bytes_equal(word, ']') | byte_scan::bytes_equal(word, '<');
};

constexpr auto cdata_look = [](unsigned char byte) {
    return byte_needs_look(byte) || byte == ']' || byte == '<';
};

constexpr auto attribute_special_word = [](std::uint64_t word) {
    using namespace byte_scan;
    return bytes_equal(word, '&') | bytes_equal(word, '<') | bytes_equal(word, '>') |
           bytes_equal(word, '"') | bytes_below(word, 0x20);
};

std::string_view attribute_entity(unsigned char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\n':
            return "&#xA;";
        case '\r':
            return "&#xD;";
        case '\t':
            return "&#x9;";
        default:
            return {};
    }
}

}  // namespace

void CdataWriter::feed(std::string_view input, std::string& out) {
    if (!started_) {
        out += section_open;
        started_ = true;
    }
    std::string_view text = input;
    if (!carry_.empty()) {
        joined_.assign(carry_);
        joined_.append(input);
        text = joined_;
    }
    // A "]" or "]]" or "<" at the end may begin a sequence the next piece ends.
    std::size_t held = 0;
    if (text.ends_with("]]")) {
        held = 2;
    } else if (text.ends_with(']') || text.ends_with('<')) {
        held = 1;
    }
    const std::string_view whole = text.substr(0, text.size() - held);
    const std::string_view tail = text.substr(text.size() - held);
    write(whole, out);
    carry_.assign(tail);
}

void CdataWriter::finish(std::string& out) {
    if (!started_) {
        out += section_open;
        started_ = true;
    }
    write(carry_, out);
    carry_.clear();
    open_pending(out);
    out += section_close;
    started_ = false;
}

void CdataWriter::open_pending(std::string& out) {
    if (!open_pending_) return;
    out += section_open;
    open_pending_ = false;
}

// One pass: characters XML forbids become U+FFFD; "]]>" becomes
// "]]]]><![CDATA[>", "<?" becomes "<]]><![CDATA[?" and a line feed
// "]]>&#xA;<![CDATA[". The opening after a line feed waits for what follows:
// the next line feed would only close it again, and that empty section is
// dropped.
void CdataWriter::write(std::string_view text, std::string& out) {
    std::size_t start = 0;
    std::size_t pos = 0;
    const auto copy_to = [&](std::size_t end) {
        if (end == start) return;
        open_pending(out);
        out.append(text.substr(start, end - start));
    };
    while ((pos = byte_scan::find_next(text, pos, cdata_look_word, cdata_look)) < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        std::string_view replacement;
        std::size_t consumed = 1;
        if (byte == '\n') {
            copy_to(pos);
            out += open_pending_ ? "&#xA;" : "]]>&#xA;";
            open_pending_ = true;
            start = ++pos;
            continue;
        }
        if (byte == ']' || byte == '<') {
            const std::string_view rest = text.substr(pos);
            if (rest.starts_with("]]>")) {
                replacement = "]]]]><![CDATA[>";
                consumed = 3;
            } else if (rest.starts_with("<?")) {
                replacement = "<]]><![CDATA[?";
                consumed = 2;
            }
        } else {
            const XmlChar found = xml_char_at(text, pos);
            consumed = found.length;
            if (found.forbidden) replacement = utf8::replacement_bytes;
        }
        if (replacement.empty()) {
            pos += consumed;
            continue;
        }
        copy_to(pos);
        open_pending(out);
        out += replacement;
        pos += consumed;
        start = pos;
    }
    copy_to(text.size());
}

std::string cdata(std::string_view text) {
    // Sized for what line feeds add, so the result is never copied as it
    // grows: fresh pages cost more than the scan that counts them.
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::string out;
    out.reserve(text.size() + breaks * (line_break.size() - 1) + 2 * section_open.size() + 16);
    CdataWriter writer;
    writer.feed(text, out);
    writer.finish(out);
    return out;
}

void append_xml_attribute(std::string& out, std::string_view input) {
    std::string storage;
    const std::string_view text = xml_text(input, storage);
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = byte_scan::find_next(
            text, start, attribute_special_word,
            [](unsigned char byte) { return !attribute_entity(byte).empty(); });
        out.append(text.substr(start, pos - start));
        if (pos == text.size()) return;
        out += attribute_entity(static_cast<unsigned char>(text[pos]));
        start = pos + 1;
    }
}

}  // namespace verdict
