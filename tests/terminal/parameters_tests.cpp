/*
 * Runs capability strings through expand and compares the result with tables of expected text or
 * error offsets. expand returns a variant of the finished string or an ExpandError, and the
 * expanded helper turns an unexpected error into a test failure. One test passes the same
 * StaticVariables to two calls to show what survives between them. Another builds many mixes of
 * flags, width and precision and takes snprintf's output as the expected text. The last covers
 * without_padding, which works on plain text and takes no parameters.
 */
#include "terminal/parameters.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace verdict::terminal {
namespace {

// An error is recorded as a failure with its message and offset, and an empty string comes back,
// so the caller's loop goes on to the remaining cases.
std::string expanded(std::string_view capability, const std::vector<Parameter>& parameters) {
    const auto result = expand(capability, parameters);
    if (const auto* error = std::get_if<ExpandError>(&result)) {
        ADD_FAILURE() << capability << ": " << error->message << " at " << error->offset;
        return {};
    }
    return std::get<std::string>(result);
}

// The capability is a bare pointer, so a std::string whose c_str() is stored here must live as
// long as the table does.
struct ExpandCase {
    const char* capability;
    std::vector<Parameter> parameters;
    std::string expected;
};

TEST(ParameterExpansion, KnownCapabilities) {
    // Three ranges share one string. 3 is below 8 and prints "3" and itself. 12 is below 16, so 8
    // is taken off and "9" goes before the 4, giving "\x1b[94m". 200 falls through to the "38;5;"
    // form.
    const std::string xterm_setaf =
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    // The second %t belongs to the else part of the first, and a single %; closes the whole chain.
    const std::string elsif = "%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;";
    // With {0, 1} the outer condition is false, so the skip must pass over the inner %e and %; to
    // reach the outer %e and print "C". Stopping at the first %e would print "B".
    const std::string nested = "%?%p1%t%?%p2%tA%eB%;%eC%;";
    const std::vector<ExpandCase> cases = {
        {"\x1b[3%p1%dm", {1}, "\x1b[31m"},
        {xterm_setaf.c_str(), {3}, "\x1b[33m"},
        {xterm_setaf.c_str(), {12}, "\x1b[94m"},
        {xterm_setaf.c_str(), {200}, "\x1b[38;5;200m"},
        // Conditionals: else-if chains, nesting, an unclosed %? at the end.
        {elsif.c_str(), {1}, "a"},
        {elsif.c_str(), {2}, "b"},
        {elsif.c_str(), {3}, "c"},
        {nested.c_str(), {1, 1}, "A"},
        {nested.c_str(), {1, 0}, "B"},
        {nested.c_str(), {0, 1}, "C"},
        {"%?%p1%tyes%eno", {0}, "no"},
        {"%?%p1%tyes%eno", {1}, "yes"},
        {"<%?%p1%tyes%;>", {0}, "<>"},
        // Arithmetic, with C int wrap-around and division by zero giving 0.
        {"%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d", {3, 4}, "7 -1 12"},
        {"%p1%p2%/%d %p1%p2%m%d", {-7, 2}, "-3 -1"},
        {"%p1%{0}%/%d %p1%{0}%m%d", {7}, "0 0"},
        {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
        {"%p1%{0}%{1}%-%/%d", {INT_MIN}, "-2147483648"},
        // Bits, logic and comparisons.
        {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d", {12, 10}, "8 14 6"},
        {"%p1%~%d %p1%!%d %p2%!%d", {0, 5}, "-1 1 0"},
        {"%p1%p2%>%d%p1%p2%<%d%p1%p2%=%d", {3, 2}, "100"},
        {"%p1%p2%A%d%p1%p2%O%d%p2%p2%O%d", {3, 0}, "010"},
        // %i counts from one, for the first two parameters only.
        {"\x1b[%i%p1%d;%p2%d;%p3%dH", {4, 9, 1}, "\x1b[5;10;1H"},
        // Variables: a..z start at zero; A..Z as well in a fresh set.
        {"%p1%Pa%ga%ga%+%d", {5}, "10"},
        {"%ga%d%gZ%d", {}, "00"},
        {"%p1%PZ%gZ%gZ%*%d", {6}, "36"},
        // Characters: %c, with NUL sent as 0200, and %'c' constants.
        {"%p1%c%p2%c", {65, 0}, "A\x80"},
        {"%p1%{32}%+%c", {1}, "!"},
        {"%'A'%p1%+%c", {2}, "C"},
        {"%p1%c", {0x141}, "A"},
        // Texts.
        {"%p1%s|%p1%l%d", {"hello"}, "hello|5"},
        {"[%p1%5s][%p1%:-5s][%p1%.2s]", {"hi"}, "[   hi][hi   ][hi]"},
        {"%p1%Pb%gb%s", {"kept"}, "kept"},
        // Widths and flags.
        {"[%p1%3d][%p1%03d][%p1%:-3d][%p1%.3d]", {5}, "[  5][005][5  ][005]"},
        {"%p1%x %p1%X %p1%o %p1%#x %p1%#o", {255}, "ff FF 377 0xff 0377"},
        {"%p1%:+d|%p1% d|%p2%:+d", {5, -5}, "+5| 5|-5"},
        {"100%%", {}, "100%"},
        // Without any %p the parameters are taken in order.
        {"\x1b[%d;%dH", {2, 3}, "\x1b[2;3H"},
        // A parameter not given is 0.
        {"%p2%d", {1}, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expanded(c.capability, c.parameters), c.expected) << c.capability;
    }
}

TEST(ParameterExpansion, StaticVariablesOutliveOneExpansion) {
    // The first call stores 7 in both A and a. The second shares the same statics and still reads
    // 7 from A, but a has gone back to 0. The third call is given no statics, so its A starts at 0
    // as well.
    StaticVariables statics;
    const std::vector<Parameter> seven = {7};
    ASSERT_TRUE(std::holds_alternative<std::string>(expand("%p1%PA%p1%Pa", seven, statics)));
    EXPECT_EQ(std::get<std::string>(expand("%gA%d,%ga%d", {}, statics)), "7,0");
    EXPECT_EQ(std::get<std::string>(expand("%gA%d", {})), "0");
}

// The offset is where the failing operation's % stands, counted in bytes from the start of the
// capability. In "%p1%{1}%+" the addition starts at 7, after three bytes for %p1 and four for
// %{1}.
struct ErrorCase {
    const char* capability;
    std::vector<Parameter> parameters;
    std::size_t offset;
};

TEST(ParameterExpansion, MalformedCapabilitiesAreErrors) {
    // The <= adds one push more than the stack holds. A push is three bytes long, so the one that
    // fails starts at max_stack_depth * 3.
    const std::string deep = [] {
        std::string pushes;
        for (std::size_t i = 0; i <= max_stack_depth; ++i) pushes += "%p1";
        return pushes;
    }();
    const std::string long_output = [] {
        std::string prints;
        while (prints.size() < 70 * 9) prints += "%p1%999d";
        // The loop stops at 79 pieces of eight bytes, the first total to reach 630. Each piece
        // prints 999 characters, so a short capability asks for 78921 characters of output.
        return prints;
    }();
    const std::vector<ErrorCase> cases = {
        {"%", {}, 0},
        {"abc%", {}, 3},
        {"x%z", {}, 1},
        {"%p0%d", {1}, 0},
        {"%p", {}, 0},
        {"%pa", {}, 0},
        {"%P1", {}, 0},
        {"%g", {}, 0},
        {"%{12", {}, 0},
        {"%{}", {}, 0},
        {"%{99999999999}%d", {}, 0},
        {"%'a", {}, 0},
        {"%5q", {}, 0},
        {"%:-5c", {}, 0},
        {"%p1%2000d", {1}, 3},
        // Checked before running, so an untaken branch does not hide it.
        {"%?%{0}%t%z%;", {}, 8},
        // Stack misuse.
        {"%d", {}, 0},
        {"%p1%+%d", {1}, 3},
        {"%?%t%;", {}, 2},
        {deep.c_str(), {1}, max_stack_depth * 3},
        // A text where a number belongs, and the reverse.
        {"%p1%d", {"text"}, 3},
        {"%p1%s", {3}, 3},
        {"%p1%l", {3}, 3},
        {"%p1%{1}%+", {"text"}, 7},
    };
    for (const auto& c : cases) {
        const auto result = expand(c.capability, c.parameters);
        const auto* error = std::get_if<ExpandError>(&result);
        // A fatal check is needed here, because the next line reads through the pointer.
        ASSERT_NE(error, nullptr) << c.capability;
        EXPECT_EQ(error->offset, c.offset) << c.capability << ": " << error->message;
    }
    // Only the kind of result is checked for the long output, not the offset at which expand gives
    // up.
    EXPECT_TRUE(
        std::holds_alternative<ExpandError>(expand(long_output, std::vector<Parameter>{1})));
    // %p takes one digit from 1 to 9, so a tenth parameter could not be named. The list is refused
    // even though the capability reads only the first.
    const std::vector<Parameter> ten(10, Parameter{1});
    EXPECT_TRUE(std::holds_alternative<ExpandError>(expand("%p1%d", ten)));
}

// Conversions follow printf; the C library is the reference for every mix of
// flags, width and precision.
TEST(ParameterExpansion, ConversionsMatchPrintf) {
    // "06" is the zero flag followed by width 6, so zero padding is tried through the widths and
    // not through the flag set.
    const std::vector<std::string> widths = {"", "1", "06", "7"};
    const std::vector<std::string> precisions = {"", ".0", ".3"};
    // The negative values matter for o, x and X too, where they print as unsigned: -1 under x is
    // "ffffffff".
    const std::vector<int> values = {0, 1, -1, 42, 255, INT_MIN, INT_MAX};
    for (const char conversion : {'d', 'o', 'x', 'X'}) {
        // '+' and ' ' belong to signed conversions, '#' to the others.
        const std::string flag_set = conversion == 'd' ? "-+ " : "-#";
        // Each bit of the mask switches one flag on, so three flags give eight mixes. Mask 5 with
        // "-+ " picks the first and the third, giving "- ".
        for (unsigned mask = 0; mask < (1u << flag_set.size()); ++mask) {
            std::string flags;
            for (std::size_t i = 0; i < flag_set.size(); ++i) {
                if ((mask & (1u << i)) != 0) flags += flag_set[i];
            }
            for (const auto& width : widths) {
                for (const auto& precision : precisions) {
                    // The parts keep printf's order: flags, width, precision, conversion. An
                    // example is "-+7.3d".
                    const std::string format = flags + width + precision + conversion;
                    // C prints a lone "0" for an octal zero under "#" and
                    // precision 0; Windows' C libraries print nothing, so
                    // theirs is asked for the same bytes without the precision
                    // (and without the "0" flag, which a precision overrides).
                    const bool octal_zero_rule = conversion == 'o' &&
                                                 flags.find('#') != std::string::npos &&
                                                 precision == ".0";
                    const std::string space_width =
                        width.starts_with('0') ? width.substr(1) : width;
                    for (const int value : values) {
                        const std::string reference_format = octal_zero_rule && value == 0
                                                                 ? flags + space_width + conversion
                                                                 : format;
                        // The longest output is twelve characters, INT_MIN in octal with its
                        // leading 0, so 64 bytes leave ample room and nothing is cut.
                        char reference[64];
                        std::snprintf(reference, sizeof reference, ("%" + reference_format).c_str(),
                                      value);
                        // The colon makes a following '-' or '+' a flag. Without it "%-" would be
                        // read as subtraction and "%+" as addition.
                        EXPECT_EQ(expanded("%p1%:" + format, {value}), reference)
                            << format << " " << value;
                    }
                }
            }
        }
    }
    // Precision cuts the text before width pads it, so "-4.1s" turns "hello" into "h" and three
    // spaces.
    for (const char* text : {"", "a", "hello"}) {
        for (const char* format : {"s", "3s", "-7s", ".2s", "-4.1s", ".0s"}) {
            char reference[64];
            std::snprintf(reference, sizeof reference, (std::string("%") + format).c_str(), text);
            EXPECT_EQ(expanded(std::string("%p1%:") + format, {text}), reference) << format;
        }
    }
}

TEST(Padding, DelayMarksAreRemoved) {
    // Only a complete mark goes: "$<", a number that may have a fraction or a trailing "*" or "/",
    // then ">". In "$$<3>" the first dollar is ordinary text and stays. A mark with no number, or
    // one that is never closed, is left as it was.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[m$<2>", "\x1b[m"},
        {"a$<5*/>b", "ab"},
        {"$<1.5>$<.5>x", "x"},
        {"$$<3>", "$"},
        {"$5 $<x> $<5 $<>", "$5 $<x> $<5 $<>"},
        {"$<2>", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(without_padding(text), expected) << text;
}

}  // namespace
}  // namespace verdict::terminal
