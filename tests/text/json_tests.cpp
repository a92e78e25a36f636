/*
 * Checks the JSON string escaper in two ways: a table fixes the exact form of each kind of escape,
 * and random strings are compared with a plain loop that handles one byte at a time. Bytes from
 * 0x80 up must pass through unchanged, even where they are not valid UTF-8. The escaper appends to
 * its output, so what stood there before must survive.
 */
#include "text/json.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string escaped(std::string_view text) {
    std::string out;
    verdict::append_json_escaped(out, text);
    return out;
}

struct JsonCase {
    std::string input;
    std::string expected;
};

TEST(JsonEscape, EscapesQuotesBackslashesAndControls) {
    // The s suffix on "\0" makes the null a character of the input; a plain literal would convert
    // to an empty string.
    const std::vector<JsonCase> cases = {
        {"", ""},
        {"plain name", "plain name"},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(crates\app\tests)", R"(crates\\app\\tests)"},
        {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
        {"\0"s, R"(\u0000)"},
        {"\x1b[31m", R"(\u001b[31m)"},
        {"\x0b\x1f\x7f", R"(\u000b\u001f\u007f)"},
        {"it's / \u00e9 \u65e5 \uFFFD", "it's / \u00e9 \u65e5 \uFFFD"},
        {"\x80\xff", "\x80\xff"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(escaped(input), expected) << "input: " << input;
    }
}

TEST(JsonEscape, AppendsToWhatIsThere) {
    std::string out = R"({ "name": ")";
    verdict::append_json_escaped(out, "a\"b");
    EXPECT_EQ(out, R"({ "name": "a\"b)");
}

std::string escaped_byte_by_byte(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, 0x80 is negative and would pass the test for being below 0x20, so
        // the comparison needs the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", byte);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// The escaper looks at eight bytes at a time; a byte to escape at any
// offset, near any bytes, must still be found.
TEST(JsonEscape, MatchesByteByByteEscapingAtEveryOffset) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    // Lengths from 0 to 40 cover texts shorter than one eight-byte step, exact multiples of it and
    // leftovers at the end.
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> rare(0, 15);
    for (int i = 0; i < 20000; ++i) {
        std::string input;
        for (int n = length(random); n > 0; --n) {
            // About one byte in sixteen can take any value; the rest are letters from 'a' to 'p',
            // which need no escape. Long plain runs with a lone special byte are thus common.
            input += static_cast<char>(rare(random) == 0 ? byte(random) : 'a' + rare(random));
        }
        ASSERT_EQ(escaped(input), escaped_byte_by_byte(input)) << "input: " << input;
    }
}

}  // namespace
