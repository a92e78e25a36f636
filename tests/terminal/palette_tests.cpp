/*
 * Checks how a palette is built from a terminfo entry and how one is chosen from the environment.
 * The first tests pass compiled fixtures, or entries edited in memory, to palette_from and compare
 * the bytes that foreground and reset give. The DetectPalette tests go through detect_palette,
 * with a map in place of the real environment. There an entry found through TERM comes first,
 * mintty's fixed sequences serve when no entry is found, and otherwise the result is empty. A
 * colour that cannot be set is nullopt, while a missing reset is an empty string.
 */
#include "terminal/palette.hpp"

#include <gtest/gtest.h>

#include <string>

#include "read_file.hpp"
#include "scratch_dir.hpp"
#include "support.hpp"

namespace verdict::terminal {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using testing::environment;
using testing::fixture;

// A helper that returns a value cannot use ASSERT, so a failed parse is reported with the
// fixture's name first, and std::get then throws and ends the test.
Terminfo fixture_entry(std::string_view name) {
    auto result = parse_terminfo(read_file(fixture(name)));
    EXPECT_TRUE(std::holds_alternative<Terminfo>(result)) << name;
    return std::get<Terminfo>(std::move(result));
}

// One digit follows the 3, so sgr(1) is "\x1b[31m". This matches the fixtures' setaf for colours 0
// to 7.
std::string sgr(int colour) {
    return "\x1b[3" + std::to_string(colour) + "m";
}

TEST(Palette, ColoursThroughSetafUpToTheColourCount) {
    const Palette eight = palette_from(fixture_entry("probe"));
    for (int colour = 0; colour < 8; ++colour) EXPECT_EQ(eight.foreground(colour), sgr(colour));
    EXPECT_EQ(eight.foreground(8), std::nullopt);
    EXPECT_EQ(eight.foreground(-1), std::nullopt);
    // The delay mark after sgr0 is no byte for the terminal.
    EXPECT_EQ(eight.reset(), "\x1b(B\x1b[m");

    const Palette two = palette_from(fixture_entry("probe-2"));
    EXPECT_EQ(two.foreground(0), sgr(0));
    EXPECT_EQ(two.foreground(1), sgr(1));
    EXPECT_EQ(two.foreground(2), std::nullopt);
}

TEST(Palette, NoColourWithoutSetabOrColourCount) {
    const Palette no_setab = palette_from(fixture_entry("probe-nosetab"));
    EXPECT_EQ(no_setab.foreground(1), std::nullopt);
    EXPECT_EQ(no_setab.reset(), "\x1b(B\x1b[m");

    Terminfo no_count = fixture_entry("probe");
    no_count.numbers[capability::max_colors] = std::nullopt;
    EXPECT_EQ(palette_from(no_count).foreground(1), std::nullopt);

    Terminfo short_entry;
    // Resizing to the index of setaf leaves that index one past the last string, so the lookup has
    // to check the size before it reads.
    short_entry.strings.resize(capability::set_a_foreground);
    EXPECT_EQ(palette_from(short_entry).foreground(1), std::nullopt);
    EXPECT_EQ(palette_from(short_entry).reset(), "");
}

TEST(Palette, SetafThatCannotBeExpandedGivesNoColour) {
    Terminfo broken = fixture_entry("probe");
    // Colour 2 takes a branch that pops from an empty stack.
    broken.strings[capability::set_a_foreground] = "%?%p1%{2}%=%t%d%e[%p1%d]%;";
    // For colour 1 the comparison fails and the else branch prints "[1]". For colour 2 the
    // comparison has used up the stack, so %d has nothing to pop. The failure costs only that
    // colour, not the whole palette.
    const Palette palette = palette_from(broken);
    EXPECT_EQ(palette.foreground(1), "[1]");
    EXPECT_EQ(palette.foreground(2), std::nullopt);
}

class DetectPalette : public ::testing::Test {
  protected:
    // Never the user's own ~/.terminfo.
    const ScratchDir home_;

    std::optional<Palette> detect(std::map<std::string, std::string, std::less<>> env) const {
        // emplace leaves a HOME given by the test in place and otherwise points it at the scratch
        // directory.
        env.emplace("HOME", home_.path().string());
        return detect_palette(environment(std::move(env)));
    }
};

TEST_F(DetectPalette, UsesTheEntryNamedByTerm) {
    const auto palette = detect({{"TERM", "probe"}, {"TERMINFO", VERDICT_TERMINAL_FIXTURES}});
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(palette->foreground(1), sgr(1));
    EXPECT_EQ(palette->reset(), "\x1b(B\x1b[m");
}

TEST_F(DetectPalette, FoundEntryWinsOverMintty) {
    // The entry cannot set colours and mintty's sequences could, yet the entry decides. Its own
    // reset, not "\x1b[0m", shows which source was used.
    const auto palette = detect({{"TERM", "probe-nosetab"},
                                 {"TERMINFO", VERDICT_TERMINAL_FIXTURES},
                                 {"MSYSCON", "mintty.exe"}});
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(palette->foreground(1), std::nullopt);
    EXPECT_EQ(palette->reset(), "\x1b(B\x1b[m");
}

TEST_F(DetectPalette, MinttyWhenTermNamesNoEntry) {
    for (const auto& env : std::vector<std::map<std::string, std::string, std::less<>>>{
             {{"TERM", "unknown-term"}, {"MSYSCON", "mintty.exe"}},
             {{"MSYSCON", "mintty.exe"}},
             {{"TERM", "../p/probe"},
              {"TERMINFO", VERDICT_TERMINAL_FIXTURES},
              {"MSYSCON", "mintty.exe"}},
         }) {
        const auto palette = detect(env);
        ASSERT_TRUE(palette.has_value());
        for (int colour = 0; colour < 8; ++colour) {
            EXPECT_EQ(palette->foreground(colour), sgr(colour));
        }
        EXPECT_EQ(palette->foreground(8), std::nullopt);
        EXPECT_EQ(palette->reset(), "\x1b[0m");
    }
}

TEST_F(DetectPalette, NoneWithoutEntryOrMintty) {
    EXPECT_FALSE(detect({}).has_value());
    EXPECT_FALSE(detect({{"MSYSCON", "sh.exe"}}).has_value());
    // The name is compared with its case, so "Mintty.exe" does not count as mintty.
    EXPECT_FALSE(detect({{"TERM", "unknown-term"}, {"MSYSCON", "Mintty.exe"}}).has_value());
    EXPECT_FALSE(detect({{"TERM", ""}, {"MSYSCON", ""}}).has_value());
}

}  // namespace
}  // namespace verdict::terminal
