/*
 * Checks the texts a failing check shows: quoted strings, the debug form of many types, the
 * message with both sides, and the sentence for a nonzero status. Values are first turned into
 * text by debug_string, and comparison_failure receives only those texts. Nearly all expectations
 * are complete strings, so a change in spacing or wording fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "checks/failure_texts.hpp"
#include "verdict/check.hpp"
#include "verdict/debug.hpp"
#include "verdict/test.hpp"

namespace {

using namespace std::string_literals;

std::string quoted_form(std::string_view text) {
    std::string out;
    verdict::write_quoted(out, text);
    return out;
}

struct QuotedCase {
    std::string input;
    std::string expected;
};

TEST(WriteQuoted, EscapesExactlyWhatIsInvisibleOrAmbiguous) {
    const std::vector<QuotedCase> cases = {
        {"", R"("")"},
        {"Important delivery note", R"("Important delivery note")"},
        {"trailing ", R"("trailing ")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir)", R"("C:\\dir")"},
        {"it's", R"("it's")"},
        {"one\ntwo", R"("one\ntwo")"},
        {"\tx\r", R"("\tx\r")"},
        {"a\0b"s, R"("a\0b")"},
        {"\x1b[0m", R"("\u{1b}[0m")"},
        {"\x7f", R"("\u{7f}")"},
        {"\u0080", R"("\u{80}")"},
        {"e\u0301", R"("e\u{301}")"},
        {"\u0300", R"("\u{300}")"},
        {"caf\u00e9", "\"caf\u00e9\""},
        {"\u65e5\u672c", "\"\u65e5\u672c\""},
        {"\u0915\u093f", "\"\u0915\u093f\""},                  // a spacing mark is printable
        {"\U0001F44D\U0001F3FD", "\"\U0001F44D\U0001F3FD\""},  // skin tone modifier
        {"a\u200bb", R"("a\u{200b}b")"},
        {"soft\u00adhyphen", R"("soft\u{ad}hyphen")"},
        {"no\u00a0break", R"("no\u{a0}break")"},
        {"\u2028", R"("\u{2028}")"},
        {"\ue000", R"("\u{e000}")"},
        {"\u0378", R"("\u{378}")"},
        {"\U0010FFFF", R"("\u{10ffff}")"},
        {"bad\xff", "\"bad\uFFFD\""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(quoted_form(input), expected) << "input: " << input;
    }
}

TEST(WriteQuoted, AppendsToWhatIsThere) {
    std::string out = "left: ";
    verdict::write_quoted(out, "x");
    EXPECT_EQ(out, R"(left: "x")");
}

enum class EditState { Idle, EditingNote };

// With this overload beside the enum, the debug form of an EditState is its bare name. Plain,
// further down, has none and prints its type and number instead.
std::string_view debug_name(EditState state) {
    return state == EditState::Idle ? "Idle" : "EditingNote";
}

TEST(DebugForms, WriteEachKindOfValue) {
    using verdict::debug_string;
    // An empty optional is None and a filled one wraps the debug form of its value, so None cannot
    // be confused with Some("None").
    EXPECT_EQ(debug_string(std::optional<std::string>{}), "None");
    EXPECT_EQ(debug_string(std::optional<std::string>{"x"}), R"(Some("x"))");
    EXPECT_EQ(debug_string(std::optional<std::string>{"2026-02-15"}), R"(Some("2026-02-15"))");
    EXPECT_EQ(debug_string(std::vector<std::string>{}), "[]");
    EXPECT_EQ(debug_string(std::vector<std::string>{"Hoodie", "Poster"}),
              R"(["Hoodie", "Poster"])");
    EXPECT_EQ(debug_string(std::vector<std::string>{"a\"b", "it's\n"}), R"(["a\"b", "it's\n"])");
    EXPECT_EQ(debug_string(1), "1");
    EXPECT_EQ(debug_string(-42), "-42");
    // The largest unsigned value would come out as -1 if the conversion went through a signed
    // type.
    EXPECT_EQ(debug_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(debug_string(std::size_t{1000000}), "1000000");
    EXPECT_EQ(debug_string(true), "true");
    EXPECT_EQ(debug_string(EditState::EditingNote), "EditingNote");
    // Forms nest: the vector is written first and Some( ) goes around it.
    EXPECT_EQ(debug_string(std::optional<std::vector<int>>{std::vector<int>{1, 2}}),
              "Some([1, 2])");
    EXPECT_EQ(debug_string(std::pair<std::string, int>{"pkg-1", 3}), R"(("pkg-1", 3))");
}

}  // namespace

namespace forms {
// The named namespace gives the type a full name that the expected text can spell out. The
// negative value on a short checks that the sign is kept.
enum class Plain : short { A = -2 };
}  // namespace forms

namespace {

using forms::Plain;

// Offers nothing but operator<<, so its debug form has to come from the stream, also for elements
// of a vector.
struct Streamed {
    int value;
    friend std::ostream& operator<<(std::ostream& out, const Streamed& s) {
        return out << "Streamed#" << s.value;
    }
};

TEST(DebugForms, WriteTheCommonTypesOfCpp) {
    using verdict::debug_string;
    const int number = 0;
    const int* null = nullptr;
    // The values all differ in type, so the table stores their finished texts. A char is quoted
    // and escapes the apostrophe but not the double quote; a signed char prints as a number. 1.0
    // keeps its ".0" to differ from the integer 1, and 0.1F gets the shortest float form, not the
    // longer digits it would have as a double. Of an address only the "0x" can be fixed in
    // advance.
    const struct {
        std::string form;
        std::string expected;
    } cases[] = {
        {debug_string(false), "false"},
        {debug_string('a'), "'a'"},
        {debug_string('\''), R"('\'')"},
        {debug_string('"'), R"('"')"},
        {debug_string('\n'), R"('\n')"},
        {debug_string('\x1b'), R"('\u{1b}')"},
        {debug_string(static_cast<char>(0xE9)), R"('\xe9')"},
        {debug_string(static_cast<signed char>(65)), "65"},
        {debug_string(0.1 + 0.2), "0.30000000000000004"},
        {debug_string(1.0), "1.0"},
        {debug_string(-3.0F), "-3.0"},
        {debug_string(0.1F), "0.1"},
        {debug_string(1e300), "1e+300"},
        {debug_string(std::numeric_limits<double>::infinity()), "inf"},
        {debug_string(std::tuple<>{}), "()"},
        {debug_string(std::tuple<int, std::string, bool>{1, "x", true}), R"((1, "x", true))"},
        {debug_string(std::variant<int, std::string>{"v"}), R"("v")"},
        {debug_string(std::variant<std::monostate, int>{}), "monostate"},
        {debug_string(null), "nullptr"},
        {debug_string(nullptr), "nullptr"},
        {debug_string(&number).substr(0, 2), "0x"},
        {debug_string(Plain::A), "forms::Plain(-2)"},
        {debug_string(Streamed{7}), "Streamed#7"},
        {debug_string(std::vector<Streamed>{{1}, {2}}), "[Streamed#1, Streamed#2]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.form, c.expected);
    // Two objects at different addresses must print differently, which the check of the "0x"
    // prefix alone would not show.
    EXPECT_NE(debug_string(&number), debug_string(&cases));
}

struct ComparisonCase {
    std::string_view op;
    // Both sides hold text already in debug form, so quotes around a string are part of it.
    std::string left;
    std::string right;
    // nullopt and an empty message differ: the first ends the line after "failed", the second
    // still writes the colon and a space.
    std::optional<std::string_view> message;
    std::string expected;
};

TEST(ComparisonFailure, ShowsBothValuesAlignedUnderTheAssertion) {
    using verdict::debug_string;
    // The last case shows why strings are quoted: "note " and "note" differ only in a trailing
    // space, which the closing quote makes visible.
    const std::vector<ComparisonCase> cases = {
        {"==", debug_string(EditState::Idle), debug_string(EditState::EditingNote),
         "state should be EditingNote after begin_note_edit",
         "assertion `left == right` failed: state should be EditingNote after begin_note_edit\n"
         "  left: Idle\n"
         " right: EditingNote"},
        {"==", debug_string(std::optional<std::string>{}),
         debug_string(std::optional<std::string>{"2026-02-15"}), "last shipment date present",
         "assertion `left == right` failed: last shipment date present\n"
         "  left: None\n"
         " right: Some(\"2026-02-15\")"},
        {"==", debug_string(std::vector<std::string>{"Poster", "Hoodie"}),
         debug_string(std::vector<std::string>{"Hoodie", "Poster"}), std::nullopt,
         "assertion `left == right` failed\n"
         "  left: [\"Poster\", \"Hoodie\"]\n"
         " right: [\"Hoodie\", \"Poster\"]"},
        {"!=", debug_string(std::string("note ")), debug_string(std::string("note")), "",
         "assertion `left != right` failed: \n"
         "  left: \"note \"\n"
         " right: \"note\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verdict::comparison_failure(c.op, c.left, c.right, c.message), c.expected);
    }
}

// The status goes into the sentence as a signed number, so -3 appears as (-3).
TEST(NonzeroStatusText, NamesTheStatus) {
    EXPECT_EQ(verdict::nonzero_status_text(1),
              "the test returned a termination value with a non-zero status code (1) which "
              "indicates a failure");
    EXPECT_EQ(verdict::nonzero_status_text(-3),
              "the test returned a termination value with a non-zero status code (-3) which "
              "indicates a failure");
}

}  // namespace
