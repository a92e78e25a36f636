#include "text/xml.hpp"

#include <cstdint>
#include <optional>

#include "text/byte_scan.hpp"
#include "text/utf8.hpp"

namespace verdict {
namespace {

constexpr std::string_view section_open = "<![CDATA[";
constexpr std::string_view section_close = "]]>";

constexpr bool allowed_control(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

constexpr bool allowed_in_xml(char32_t code_point) {
    return code_point >= 0x20 ? code_point != 0xFFFE && code_point != 0xFFFF
                              : allowed_control(static_cast<unsigned char>(code_point));
}

// Printable ASCII is always allowed; everything else is decoded and checked.
constexpr auto needs_look = [](std::uint64_t word) {
    return byte_scan::has_non_ascii(word) || byte_scan::has_byte_below(word, 0x20);
};

constexpr auto byte_needs_look = [](unsigned char byte) { return byte < 0x20 || byte >= 0x80; };

// `text` itself when XML can hold it as it is, else a repaired copy.
class XmlText {
  public:
    explicit XmlText(std::string_view text) : original_(text) {
        std::size_t start = 0;
        std::size_t pos = 0;
        while ((pos = byte_scan::find_next(text, pos, needs_look, byte_needs_look)) < text.size()) {
            const utf8::Decoded decoded = utf8::decode_at(text, pos);
            if (!decoded.valid || !allowed_in_xml(decoded.code_point)) {
                if (!repaired_) repaired_.emplace().reserve(text.size() + 8);
                repaired_->append(text.substr(start, pos - start));
                repaired_->append(utf8::replacement_bytes);
                start = pos + decoded.length;
            }
            pos += decoded.length;
        }
        if (repaired_) repaired_->append(text.substr(start));
    }

    [[nodiscard]] std::string_view view() const {
        return repaired_ ? std::string_view(*repaired_) : original_;
    }

  private:
    std::string_view original_;
    std::optional<std::string> repaired_;
};

constexpr auto cdata_special_word = [](std::uint64_t word) {
    return byte_scan::has_byte(word, ']') || byte_scan::has_byte(word, '<') ||
           byte_scan::has_byte(word, '\n');
};

constexpr auto cdata_special = [](unsigned char byte) {
    return byte == ']' || byte == '<' || byte == '\n';
};

constexpr auto attribute_special_word = [](std::uint64_t word) {
    using namespace byte_scan;
    return has_byte(word, '&') || has_byte(word, '<') || has_byte(word, '>') ||
           has_byte(word, '"') || has_byte_below(word, 0x20);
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

// One pass with the result of these steps in order: "]]>" becomes
// "]]]]><![CDATA[>", "<?" becomes "<]]><![CDATA[?", a line feed becomes
// "]]>&#xA;<![CDATA[", the empty sections that consecutive line feeds make
// are removed, and the whole is enclosed in a section. A "<![CDATA[" in the
// text itself is text and never removed.
std::string cdata(std::string_view input) {
    const XmlText xml_text(input);
    const std::string_view text = xml_text.view();

    std::string out;
    out.reserve(text.size() + 2 * section_open.size());
    out += section_open;
    std::size_t start = 0;
    std::size_t pos = 0;
    // Where the section that the last line feed opened begins, if it did.
    std::optional<std::size_t> opened_by_break;
    while ((pos = byte_scan::find_next(text, pos, cdata_special_word, cdata_special)) <
           text.size()) {
        const std::string_view rest = text.substr(pos);
        std::string_view replacement;
        std::size_t consumed = 0;
        if (rest.starts_with("]]>")) {
            replacement = "]]]]><![CDATA[>";
            consumed = 3;
        } else if (rest.starts_with("<?")) {
            replacement = "<]]><![CDATA[?";
            consumed = 2;
        } else if (rest.front() == '\n') {
            replacement = "]]>&#xA;<![CDATA[";
            consumed = 1;
        } else {
            ++pos;
            continue;
        }
        out.append(text.substr(start, pos - start));
        const bool removable = consumed == 1 && opened_by_break == pos;
        if (removable) {
            out.resize(out.size() - section_open.size());
            replacement.remove_prefix(section_close.size());
        }
        out += replacement;
        pos += consumed;
        start = pos;
        opened_by_break = consumed == 1 ? std::optional(pos) : std::nullopt;
    }
    out.append(text.substr(start));
    out += section_close;
    return out;
}

void append_xml_attribute(std::string& out, std::string_view input) {
    const XmlText xml_text(input);
    const std::string_view text = xml_text.view();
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
