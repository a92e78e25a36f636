#include "terminal/console_colour.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "terminal/palette.hpp"

namespace verdict::terminal {
namespace {

// A console that records what it is asked: text, or an attribute change.
class FakeConsole : public ConsoleScreen {
  public:
    using Call = std::variant<std::string, ConsoleAttributes>;

    void write(std::string_view bytes) override { calls.emplace_back(std::string(bytes)); }
    void set_attributes(ConsoleAttributes attributes) override { calls.emplace_back(attributes); }

    std::vector<Call> calls;
};

TEST(ConsoleColour, AnsiNumbersMapToTheConsoleBits) {
    struct Case {
        ConsoleAttributes start;
        int colour;
        ConsoleAttributes expected;
    };
    const std::vector<Case> cases = {
        // Grey on black, the console's default.
        {0x07, 0, 0x00},
        {0x07, 1, 0x04},
        {0x07, 2, 0x02},
        {0x07, 3, 0x06},
        {0x07, 4, 0x01},
        {0x07, 5, 0x05},
        {0x07, 6, 0x03},
        {0x07, 7, 0x07},
        // Bright white on blue: the background and the intensity stay.
        {0x1F, 1, 0x1C},
        {0x1F, 6, 0x1B},
        // Bits above the colours (underline, reverse) stay too.
        {0x8007, 2, 0x8002},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_foreground(c.start, c.colour), c.expected)
            << std::hex << c.start << " colour " << c.colour;
    }
}

TEST(ConsoleColour, SequencesBecomeAttributeChangesAndResetRestoresTheStart) {
    FakeConsole console;
    write_to_console("test a ... \x1b[31mFAILED\x1b[0m\nnext \x1b[32mok\x1b[0m", 0x1F, console);

    const std::vector<FakeConsole::Call> expected = {
        std::string("test a ... "), ConsoleAttributes{0x1C}, std::string("FAILED"),
        ConsoleAttributes{0x1F},    std::string("\nnext "),  ConsoleAttributes{0x1A},
        std::string("ok"),          ConsoleAttributes{0x1F},
    };
    EXPECT_EQ(console.calls, expected);
}

TEST(ConsoleColour, OtherEscapesAreWrittenAsText) {
    for (const std::string bytes :
         {"\x1b[1mbold\x1b[m", "\x1b[38m \x1b[39m", "a\x1b[3", "\x1b[0", "\x1b"}) {
        FakeConsole console;
        write_to_console(bytes, 0x07, console);
        const std::vector<FakeConsole::Call> expected = {bytes};
        EXPECT_EQ(console.calls, expected) << bytes;
    }
    FakeConsole empty;
    write_to_console("", 0x07, empty);
    EXPECT_TRUE(empty.calls.empty());
}

// A coloured word of the console's palette reaches the console as one change
// of the foreground, its text, and the start's attributes again.
TEST(ConsoleColour, TheConsolePaletteGivesAttributeChanges) {
    const Palette palette = console_palette();
    const std::string line = "result: " + palette.foreground(2).value_or("") + "ok" +
                             palette.reset() + ". " + palette.foreground(1).value_or("") +
                             "FAILED" + palette.reset();

    FakeConsole console;
    write_to_console(line, 0x07, console);
    const std::vector<FakeConsole::Call> expected = {
        std::string("result: "), ConsoleAttributes{0x02}, std::string("ok"),
        ConsoleAttributes{0x07}, std::string(". "),       ConsoleAttributes{0x04},
        std::string("FAILED"),   ConsoleAttributes{0x07},
    };
    EXPECT_EQ(console.calls, expected);
}

}  // namespace
}  // namespace verdict::terminal
