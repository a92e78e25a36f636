/*
 * Checks the help output at two levels: help_row on made-up rows, where each layout rule can be
 * tried alone, and help_text against whole reference files. A row is an option part padded to a
 * fixed column, followed by the description wrapped beside it. The two program kinds have their
 * own reference texts, into which a program name is inserted before comparing.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "options/help.hpp"

namespace verdict {
namespace {

// Descriptions start after 24 characters, so continuation rows begin with this many spaces.
const std::string indent(24, ' ');

// The row layout, on rows of our own.
struct RowCase {
    const char* what;
    std::optional<char> short_name;
    std::string long_name;
    std::string value;
    std::string description;
    std::string expected;
};

// Puts the separator between words and not at the ends: three times "ab" with a space gives "ab ab
// ab", and a count of zero gives an empty string.
std::string repeated(const std::string& word, int count, const std::string& separator) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? separator : "") + word;
    return text;
}

TEST(HelpRow, LaysOutTheOptionPartAndWrapsTheDescription) {
    const std::string long_word(60, 'x');
    // Eleven four-letter words fill exactly 54 characters; the twelfth moves on.
    const std::string full_row = repeated("abcd", 11, " ");
    // Eighteen two-letter words take 53 characters (89 bytes): one row.
    const std::string accented = repeated("\xC3\xA9\xC3\xA9", 18, " ");
    // A name without a value ends in a space that counts towards the width. Twelve letters make 8
    // + 2 + 12 + 1 = 23 characters, padded to 24 with the description beside them. Thirteen
    // letters reach 24, so the description moves to the next row and the space stays.
    const RowCase cases[] = {
        {"pads a long name", std::nullopt, "ab", "", "Desc", "        --ab            Desc"},
        {"pads a letter and a name", 'x', "ex", "", "Desc", "    -x, --ex            Desc"},
        {"pads a letter and a value", 'y', "", "VAL", "Desc", "    -y VAL              Desc"},
        {"pads a letter alone", 'y', "", "", "Desc", "    -y                  Desc"},
        {"pads a name and a value", std::nullopt, "ab", "N", "Desc",
         "        --ab N          Desc"},
        {"23 characters keep one space", std::nullopt, "abcdefghijkl", "", "Desc",
         "        --abcdefghijkl  Desc"},
        {"24 characters move the description down", std::nullopt, "abcdefghijklm", "", "Desc",
         "        --abcdefghijklm \n" + indent + "Desc"},
        {"a long value moves it down too", 'v', "long", "a|b|c|d|e|f", "Desc",
         "    -v, --long a|b|c|d|e|f\n" + indent + "Desc"},
        {"rows of at most 54", std::nullopt, "opt", "", repeated("abcd", 12, " "),
         "        --opt           " + full_row + "\n" + indent + "abcd"},
        {"a word longer than a row stands alone", std::nullopt, "opt", "",
         "short " + long_word + " tail",
         "        --opt           short\n" + indent + long_word + "\n" + indent + "tail"},
        {"white space trimmed and collapsed, empty lines dropped", std::nullopt, "opt", "",
         "\n  First \t line\n\n   \n  second   line  \n\n",
         "        --opt           First line\n" + indent + "second line"},
        {"each description line its own row", std::nullopt, "opt", "", "one\ntwo",
         "        --opt           one\n" + indent + "two"},
        {"characters counted, not bytes", std::nullopt, "opt", "", accented,
         "        --opt           " + accented},
        {"an empty description leaves the option part", std::nullopt, "opt", "", "  \n ",
         "        --opt           "},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(help_row(c.short_name, c.long_name, c.value, c.description), c.expected)
            << c.what;
    }
}

// The help texts are compared whole with tests/options/help.txt (a fixed
// list's) and adopter_help.txt (an adopter's program's), which the end-to-end
// tests also read, PROGRAM standing for the name.
void expect_help_of(EntryKind entry, const char* path) {
    // Binary mode keeps line endings untranslated, so the comparison is exact to the byte.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string fixed{std::istreambuf_iterator<char>(file), {}};
    const std::string placeholder = "PROGRAM";
    const std::size_t at = fixed.find(placeholder);
    // Without this stop, replace would throw on a position of npos.
    ASSERT_NE(at, std::string::npos);
    // The names are shorter than the placeholder, so text after it shifts. Each round starts from
    // a new copy, which keeps the position found above valid.
    for (const std::string name : {"prog", "..."}) {
        std::string expected = fixed;
        expected.replace(at, placeholder.size(), name);
        EXPECT_EQ(help_text(name, entry), expected) << path;
    }
}

TEST(HelpText, IsTheFixedTextWithTheProgramsName) {
    expect_help_of(EntryKind::FixedList, HELP_TEXT_PATH);
}

TEST(HelpText, AnAdoptersProgramOffersEveryOptionWithoutAGate) {
    expect_help_of(EntryKind::Adopter, ADOPTER_HELP_TEXT_PATH);
    // Checked apart from the reference file, so gate wording added to both the file and the help
    // text would still fail.
    EXPECT_EQ(help_text("prog", EntryKind::Adopter).find("nightly"), std::string::npos);
}

}  // namespace
}  // namespace verdict
