// Lossy decoding yields valid UTF-8 and is stable; a quoted text never holds
// a raw control character or an unescaped quote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/utf8.hpp"
#include "verdict/debug.hpp"

namespace {

// Checks lossy decoding first, then quoting of the same raw input, and aborts on the first broken
// rule.
void require(bool condition) {
    if (!condition) std::abort();
}

void check_quoted(std::string_view input) {
    std::string out;
    verdict::write_quoted(out, input);
    // The size check keeps a lone quote from counting as both ends, and the subtraction below from
    // wrapping.
    require(out.size() >= 2 && out.front() == '"' && out.back() == '"');
    require(verdict::utf8::is_valid(out));
    const std::string_view inside(out.data() + 1, out.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const auto byte = static_cast<unsigned char>(inside[i]);
        require(byte >= 0x20 && byte != 0x7F);
        if (inside[i] == '\\') {
            // A backslash in last place would escape the closing quote.
            require(i + 1 < inside.size());
            ++i;  // the escaped character
        } else {
            require(inside[i] != '"');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = verdict::decode_lossy(input);
    require(verdict::utf8::is_valid(decoded));
    require(verdict::decode_lossy(decoded) == decoded);
    // Valid input must come back unchanged; invalid input must differ, since the decoded text is
    // valid.
    require(verdict::utf8::is_valid(input) == (decoded == input));
    check_quoted(input);
    return 0;
}
