// JSON strings and XML pieces carry no raw control characters, and character
// data never spans lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "cdata_reference.hpp"
#include "text/json.hpp"
#include "text/utf8.hpp"
#include "text/xml.hpp"

namespace {

// Runs one input through the JSON, CDATA and attribute writers and aborts when an output breaks
// its format's rules. Input that XML can carry as it stands is also held to an exact result, from
// a reference implementation or the input itself.
void require(bool condition) {
    if (!condition) std::abort();
}

void check_json(std::string_view input) {
    std::string out;
    verdict::append_json_escaped(out, input);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the range check.
        const auto byte = static_cast<unsigned char>(out[i]);
        require(byte >= 0x20 && byte != 0x7F);
        if (out[i] == '\\') {
            require(i + 1 < out.size());
            // Skips the escaped byte, so in \\" the second backslash starts no new escape and the
            // quote counts as raw.
            ++i;
        } else {
            require(out[i] != '"');
        }
    }
}

bool fit_for_xml(std::string_view text) {
    if (!verdict::utf8::is_valid(text)) return false;
    // U+FFFE and U+FFFF are valid UTF-8, yet XML does not allow them.
    if (text.find("\uFFFE") != std::string_view::npos) return false;
    if (text.find("\uFFFF") != std::string_view::npos) return false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

void check_cdata(std::string_view input) {
    const std::string out = verdict::cdata(input);
    // Other input is held only to the shape checks below.
    if (fit_for_xml(input)) require(out == cdata_reference::cdata_step_by_step(std::string(input)));
    require(out.starts_with("<![CDATA[") && out.ends_with("]]>"));
    require(out.find('\n') == std::string::npos);
    require(verdict::utf8::is_valid(out));
    for (const char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        require(byte >= 0x20 || c == '\t' || c == '\r');
    }
}

void check_attribute(std::string_view input) {
    std::string out;
    verdict::append_xml_attribute(out, input);
    require(verdict::utf8::is_valid(out));
    // '&' is not in this list, because escapes start with it.
    require(out.find_first_of("<>\"\n\r\t") == std::string::npos);
    for (const char c : out) require(static_cast<unsigned char>(c) >= 0x20);
    // With nothing to escape, the text must come through unchanged.
    if (fit_for_xml(input) && input.find_first_of("&<>\"\t\n\r") == std::string_view::npos) {
        require(out == input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_json(input);
    check_cdata(input);
    check_attribute(input);
    return 0;
}
