/*
 * Checks that arbitrary text becomes well-formed XML, both as CDATA sections and as attribute
 * values. A table fixes the exact CDATA bytes, then random input compares cdata with a
 * step-by-step reference. The streaming writer is in turn held to cdata, so a change in the output
 * format has to reach all three.
 */
#include "cdata_reference.hpp"
#include "text/xml.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct XmlCase {
    std::string input;
    std::string expected;
};

TEST(Cdata, SplitsSectionsAtTerminatorsDeclarationsAndLineFeeds) {
    // References are not recognised inside CDATA, so a line feed closes the section, stands as
    // &#xA; and opens a new one. A run of them closes it just once, and the outer sections stay
    // even when empty. A terminator is cut after its brackets: a]]>b puts a]] in one section and
    // >b in the next.
    const std::vector<XmlCase> cases = {
        {"", "<![CDATA[]]>"},
        {"plain & <b>", "<![CDATA[plain & <b>]]>"},
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
        {"<?xml", "<![CDATA[<]]><![CDATA[?xml]]>"},
        {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
        {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
        {"\na", "<![CDATA[]]>&#xA;<![CDATA[a]]>"},
        {"a\n", "<![CDATA[a]]>&#xA;<![CDATA[]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"\n\n\n", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"},
        {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
        // A section opening in the text itself is text: it stays, line feed and all.
        {"x<![CDATA[\ny", "<![CDATA[x<![CDATA[]]>&#xA;<![CDATA[y]]>"},
        {"tab\tcr\r", "<![CDATA[tab\tcr\r]]>"},
        {"\x01\x1f", "<![CDATA[\uFFFD\uFFFD]]>"},
        {"\uFFFE\uFFFF\uFFFD", "<![CDATA[\uFFFD\uFFFD\uFFFD]]>"},
        {"\0"s, "<![CDATA[\uFFFD]]>"},
        {"bad\xC0\x80", "<![CDATA[bad\uFFFD\uFFFD]]>"},
        {"\u00e9\x7f\u0085", "<![CDATA[\u00e9\x7f\u0085]]>"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(verdict::cdata(input), expected) << "input: " << input;
    }
}

TEST(Cdata, EqualsTheStepsCarriedOutOneAfterAnother) {
    // Pieces join into patterns across their borders, such as ]] with >, or < with ?. Others
    // imitate the output itself, like &#xA; and an empty section, and must pass through as plain
    // text.
    const std::vector<std::string> pieces = {
        "]",         "]]",           "]]>", ">", "<",     "?", "<?",     "\n",    "\n\n",
        "<![CDATA[", "<![CDATA[]]>", "[",   "!", "CDATA", "a", "\u00e9", "&#xA;",
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 12);
    for (int i = 0; i < 50000; ++i) {
        std::string input;
        for (int n = count(random); n > 0; --n) input += pieces[piece(random)];
        const std::string result = verdict::cdata(input);
        ASSERT_EQ(result, cdata_reference::cdata_step_by_step(input)) << "input: " << input;
        ASSERT_EQ(result.find('\n'), std::string::npos);
    }
}

TEST(CdataWriter, PiecesGiveTheSameBytesAsTheWhole) {
    const std::vector<std::string> pieces = {"]",  "]]>", "<",      "?",
                                             "\n", "a",   "\u00e9", "<![CDATA["};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 14);
    for (int i = 0; i < 20000; ++i) {
        // A part may be empty. Where one ends in < and the next starts with ?, the writer must
        // still split between them, and line feeds on both sides of a border must still count as
        // one run.
        std::vector<std::string> parts(3);
        for (std::string& part : parts) {
            for (int n = count(random); n > 0; --n) part += pieces[piece(random)];
        }
        std::string streamed;
        verdict::CdataWriter writer;
        for (const std::string& part : parts) writer.feed(part, streamed);
        writer.finish(streamed);
        ASSERT_EQ(streamed, verdict::cdata(parts[0] + parts[1] + parts[2]))
            << parts[0] << "|" << parts[1] << "|" << parts[2];
    }
}

TEST(XmlAttribute, EscapesMarkupAndWhiteSpaceControls) {
    // Parsers turn literal tabs and line breaks in attributes into spaces, so these are written as
    // references. The apostrophe can stay because the value sits in double quotes.
    const std::vector<XmlCase> cases = {
        {"", ""},
        {"integration", "integration"},
        {"it's \u00e9", "it's \u00e9"},
        {"a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
        {"x\ny\rz\tw", "x&#xA;y&#xD;z&#x9;w"},
        {"\x02\uFFFF\xFF", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& [input, expected] : cases) {
        // Starting with text shows that the call appends and leaves the quote already there
        // unescaped.
        std::string out = "name=\"";
        verdict::append_xml_attribute(out, input);
        EXPECT_EQ(out, "name=\"" + expected) << "input: " << input;
    }
}

}  // namespace
