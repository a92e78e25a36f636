/*
 * Tests parse_terminfo on three kinds of input: fixtures compiled by tic, entries built byte by
 * byte, and entries damaged on purpose. The fixtures show that values land at the expected
 * positions and names. EntryBytes lays out a small entry whose parts can be changed before or
 * after it becomes bytes, which gives exact control over each broken field. The last tests cut
 * entries short, flip random bits and declare huge sizes, and check that the reader reports an
 * error or returns data that fits in the input.
 */
#include "terminal/terminfo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "read_file.hpp"
#include "support.hpp"
#include "terminal/database.hpp"

namespace verdict::terminal {
namespace {

using test_support::read_file;
using testing::fixture;

// Position of "am" among the booleans and of "cols" among the numbers.
constexpr std::size_t auto_right_margin = 1;
constexpr std::size_t columns = 0;

// The reference points into the result, so callers keep that in a named variable; passing a
// temporary would leave it dangling. After a failed parse the static empty entry is returned
// instead, which outlives the call.
const Terminfo& parsed(const TerminfoResult& result) {
    if (const auto* error = std::get_if<TerminfoError>(&result)) {
        ADD_FAILURE() << "parse failed at " << error->offset << ": " << error->message;
        static const Terminfo none;
        return none;
    }
    return std::get<Terminfo>(result);
}

bool is_error(const TerminfoResult& result) {
    return std::holds_alternative<TerminfoError>(result);
}

// tic places each capability at its position in the compiled file, so an entry
// it compiled shows whether these positions are the real ones.
TEST(TerminfoReader, FindsStandardCapabilitiesAtTheirPositions) {
    const auto result = parse_terminfo(read_file(fixture("probe")));
    const Terminfo& entry = parsed(result);
    EXPECT_EQ(entry.number_width, NumberWidth::Short);
    EXPECT_EQ(entry.names, (std::vector<std::string>{"probe", "probe of capability positions"}));
    // The size is checked fatally, since indexing the vector past its end would be undefined.
    ASSERT_GT(entry.booleans.size(), auto_right_margin);
    EXPECT_TRUE(entry.booleans[auto_right_margin]);
    EXPECT_FALSE(entry.booleans[0]);
    EXPECT_EQ(number_at(entry, columns), 80);
    EXPECT_EQ(number_at(entry, capability::max_colors), 8);
    // A capability the entry leaves out reads as nullopt, and so does a position past the end of
    // the list, as with 100000 below.
    EXPECT_EQ(number_at(entry, 1), std::nullopt);
    EXPECT_EQ(string_at(entry, capability::set_a_foreground), "\x1b[3%p1%dm");
    EXPECT_EQ(string_at(entry, capability::set_a_background), "\x1b[4%p1%dm");
    // The reader keeps the delay mark in the string. Removing it is left to the code that uses the
    // value.
    EXPECT_EQ(string_at(entry, capability::exit_attribute_mode), "\x1b(B\x1b[m$<2>");
    EXPECT_EQ(string_at(entry, 0), std::nullopt);
    EXPECT_EQ(string_at(entry, 100000), std::nullopt);
}

TEST(TerminfoReader, ReadsUserDefinedCapabilitiesByName) {
    const auto result = parse_terminfo(read_file(fixture("probe")));
    const Terminfo& entry = parsed(result);
    ASSERT_EQ(entry.extended_booleans.size(), 1u);
    EXPECT_EQ(entry.extended_booleans[0].name, "Tc");
    EXPECT_TRUE(entry.extended_booleans[0].value);
    EXPECT_EQ(extended_number(entry, "U8"), 1);
    EXPECT_EQ(extended_string(entry, "Ss"), "\x1b[%p1%d q");
    EXPECT_EQ(extended_string(entry, "Se"), std::nullopt);
    // "Ss" exists, but as a string. The lookups go by kind as well as by name, so asking for a
    // number finds nothing.
    EXPECT_EQ(extended_number(entry, "Ss"), std::nullopt);
}

TEST(TerminfoReader, ReadsThirtyTwoBitNumbers) {
    const auto result = parse_terminfo(read_file(fixture("probe-direct")));
    const Terminfo& entry = parsed(result);
    EXPECT_EQ(entry.number_width, NumberWidth::Long);
    // 0x1000000 is 16777216, far above the 32767 that a signed 16-bit number can hold, so this
    // value needs the wide format.
    EXPECT_EQ(number_at(entry, capability::max_colors), 0x1000000);
    EXPECT_EQ(number_at(entry, columns), 80);
    EXPECT_EQ(extended_number(entry, "U8"), 1);
    EXPECT_EQ(extended_string(entry, "Ss"), "\x1b[%p1%d q");
    EXPECT_EQ(string_at(entry, capability::set_a_foreground), "\x1b[3%p1%dm");
}

TEST(TerminfoReader, CancelledCapabilityIsAbsent) {
    const auto result = parse_terminfo(read_file(fixture("probe-nosetab")));
    const Terminfo& entry = parsed(result);
    // A cancelled string has its own negative marker in the file, but reads the same as one that
    // was never set. The neighbouring setaf must be unaffected.
    EXPECT_EQ(string_at(entry, capability::set_a_background), std::nullopt);
    EXPECT_EQ(string_at(entry, capability::set_a_foreground), "\x1b[3%p1%dm");
}

// Lays out an entry the way tic does, so each case below can damage one part.
struct EntryBytes {
    std::int16_t magic = 0432;
    std::string names = "t|test";
    std::string booleans;
    std::vector<std::int32_t> numbers;
    std::vector<std::int16_t> offsets;
    std::string table;
    // The user-defined part, written when `extended` is set.
    bool extended = false;
    std::string extended_booleans;
    std::vector<std::int32_t> extended_numbers;
    std::vector<std::int16_t> extended_value_offsets;
    std::vector<std::int16_t> extended_name_offsets;
    std::string extended_table;

    // Where the extended header starts.
    [[nodiscard]] std::size_t standard_size() const {
        // An odd size is rounded up, because the extended header starts on an even byte. For
        // sample() the parts are 12 for the header, 7 for names, 3 for booleans, 6 for numbers, 8
        // for offsets and 7 for the table. That makes 43, so the extended header is at 44.
        const std::size_t size = standard().size();
        return size + size % 2;
    }

    [[nodiscard]] std::string bytes() const {
        std::string out = standard();
        if (!extended) return out;
        align(out);
        // The fourth header field counts the strings in the extended table, values and names
        // together. A negative offset marks a value with no text there, so it is left out.
        // sample() has one value and three names, which gives 4.
        const auto valid_values =
            std::count_if(extended_value_offsets.begin(), extended_value_offsets.end(),
                          [](std::int16_t offset) { return offset >= 0; });
        for (const auto value :
             {extended_booleans.size(), extended_numbers.size(), extended_value_offsets.size(),
              static_cast<std::size_t>(valid_values) + extended_name_offsets.size(),
              extended_table.size()}) {
            put(out, static_cast<std::int32_t>(value), 2);
        }
        out += extended_booleans;
        // Numbers start on an even byte too, so an odd count of booleans is followed by one zero
        // byte.
        align(out);
        for (const auto value : extended_numbers) put(out, value, number_size());
        for (const auto value : extended_value_offsets) put(out, value, 2);
        for (const auto value : extended_name_offsets) put(out, value, 2);
        out += extended_table;
        return out;
    }

  private:
    // The magic number sets the width of numbers only. Header fields and string offsets take two
    // bytes in both formats.
    [[nodiscard]] std::size_t number_size() const { return magic == 0432 ? 2 : 4; }

    // Writes the lowest byte first. The cast to unsigned makes the shift well defined for negative
    // values, so -2 in two bytes becomes FE FF.
    static void put(std::string& out, std::int32_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            out += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
        }
    }

    static void align(std::string& out) {
        if (out.size() % 2 != 0) out += '\0';
    }

    [[nodiscard]] std::string standard() const {
        std::string out;
        // The six header fields, in file order. The size of the names includes the NUL that ends
        // them, hence the + 1.
        for (const auto value : {std::size_t{static_cast<std::uint16_t>(magic)}, names.size() + 1,
                                 booleans.size(), numbers.size(), offsets.size(), table.size()}) {
            put(out, static_cast<std::int32_t>(value), 2);
        }
        out += names;
        out += '\0';
        out += booleans;
        // The padding depends on names and booleans together: it is added only when their total
        // length is odd, as the header's 12 bytes are even.
        align(out);
        for (const auto value : numbers) put(out, value, number_size());
        for (const auto value : offsets) put(out, value, 2);
        out += table;
        return out;
    }
};

// A small well-formed entry with one user-defined capability of each kind.
EntryBytes sample() {
    EntryBytes entry;
    entry.booleans = std::string("\x01\x00\x01", 3);
    // -1 stands for an absent value and -2 for a cancelled one. Both must come back as nullopt,
    // here and in the offsets.
    entry.numbers = {80, -1, -2};
    entry.offsets = {0, -1, 3, -2};
    entry.table = std::string("ab\0cde\0", 7);
    entry.extended = true;
    entry.extended_booleans = std::string("\x01", 1);
    entry.extended_numbers = {7};
    // Value "xy" at 0; the names "B", "N", "S" follow it, counted from its end.
    entry.extended_value_offsets = {0};
    // Names are listed in the order booleans, numbers, strings. The value "xy" takes three bytes
    // with its NUL, so "N" at offset 2 is really at byte 5 of the table.
    entry.extended_name_offsets = {0, 2, 4};
    entry.extended_table = std::string("xy\0B\0N\0S\0", 9);
    return entry;
}

TEST(TerminfoReader, ReadsEachSectionOfAHandBuiltEntry) {
    // The same content is read in both formats, so the expected values below do not depend on the
    // number width.
    for (const std::int16_t magic : {std::int16_t{0432}, std::int16_t{01036}}) {
        SCOPED_TRACE(magic);
        EntryBytes bytes = sample();
        bytes.magic = magic;
        const auto result = parse_terminfo(bytes.bytes());
        const Terminfo& entry = parsed(result);
        EXPECT_EQ(entry.names, (std::vector<std::string>{"t", "test"}));
        EXPECT_EQ(entry.booleans, (std::vector<bool>{true, false, true}));
        EXPECT_EQ(entry.numbers, (std::vector<std::optional<std::int32_t>>{80, {}, {}}));
        EXPECT_EQ(entry.strings, (std::vector<std::optional<std::string>>{"ab", {}, "cde", {}}));
        ASSERT_EQ(entry.extended_booleans.size(), 1u);
        EXPECT_EQ(entry.extended_booleans[0].name, "B");
        EXPECT_EQ(extended_number(entry, "N"), 7);
        EXPECT_EQ(extended_string(entry, "S"), "xy");
    }
}

TEST(TerminfoReader, RejectsDamagedEntries) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Changes the fields before the bytes are laid out, so the header's counts still agree with
    // the content and only the chosen part is wrong.
    const auto with = [](auto change) {
        EntryBytes entry = sample();
        change(entry);
        return entry.bytes();
    };
    // Overwrites the little-endian 16-bit field at `offset`.
    const auto patched = [](std::size_t offset, std::uint16_t value) {
        // Works on finished bytes instead, which lets a header field disagree with what follows
        // it.
        std::string bytes = sample().bytes();
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    const std::string whole = sample().bytes();
    const std::size_t extended_header = sample().standard_size();
    // Many cases sit right at a limit. 11 bytes is one short of the header, and a names size of 6
    // cuts off just the NUL. Offsets 7 and 9 equal the sizes of their tables, so they point one
    // past the end. The extended name offset 6 does the same once the 3 bytes of "xy" are added.
    const std::vector<Case> cases = {
        {"empty input", ""},
        {"truncated header", whole.substr(0, 11)},
        {"bad magic", with([](EntryBytes& e) { e.magic = 0433; })},
        {"negative number count", patched(6, 0xFFFF)},
        {"negative string table size", patched(10, 0x8000)},
        {"names without NUL", patched(2, 6)},
        {"string past its table", with([](EntryBytes& e) { e.offsets[0] = 7; })},
        {"string without NUL", with([](EntryBytes& e) { e.table = std::string("ab\0cde", 6); })},
        {"extended header cut short", whole.substr(0, extended_header + 4)},
        {"negative extended count", patched(extended_header + 2, 0xFFFE)},
        {"extended value past its table",
         with([](EntryBytes& e) { e.extended_value_offsets[0] = 9; })},
        {"extended name past its table",
         with([](EntryBytes& e) { e.extended_name_offsets[2] = 6; })},
        {"extended name offset negative",
         with([](EntryBytes& e) { e.extended_name_offsets[0] = -1; })},
        {"extended table cut short", whole.substr(0, whole.size() - 1)},
        {"larger than any entry", whole + std::string(max_entry_size, '\0')},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(is_error(parse_terminfo(c.bytes))) << c.what;
    }
    // The undamaged entry must parse, or the errors above would prove nothing about the damage.
    EXPECT_FALSE(is_error(parse_terminfo(whole)));
}

// The real entries the damage tests start from: both number widths, with and
// without user-defined capabilities.
std::vector<std::string> real_entries() {
    std::vector<std::string> entries;
    for (const char* name : {"xterm-256color", "xterm-direct", "linux", "vt100"}) {
        std::optional<std::string> bytes;
        for (const char* directory : {"/lib/terminfo", "/usr/share/terminfo"}) {
            for (const auto& path : entry_paths(directory, name)) {
                // The first file that can be read wins, and later paths are skipped.
                if (!bytes) bytes = read_entry_file(path);
            }
        }
        // A missing entry fails the test but does not stop it, so the damage tests still run on
        // the rest.
        EXPECT_TRUE(bytes.has_value()) << name << " is missing from the terminfo database";
        if (bytes) entries.push_back(std::move(*bytes));
    }
    for (const char* name : {"probe", "probe-direct"}) entries.push_back(read_file(fixture(name)));
    return entries;
}

// A cut-off entry is an error, except a cut exactly where the standard part
// ends: that is a whole entry without user-defined capabilities.
TEST(TerminfoReader, EveryTruncationIsAnErrorOrTheStandardPart) {
    for (const auto& bytes : real_entries()) {
        const auto full_result = parse_terminfo(bytes);
        const Terminfo& full = parsed(full_result);
        const bool has_extended = !full.extended_booleans.empty() ||
                                  !full.extended_numbers.empty() || !full.extended_strings.empty();
        int whole = 0;
        // The full length is left out, so a successful parse here always comes from a shortened
        // entry.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const auto result = parse_terminfo(std::string_view(bytes).substr(0, length));
            if (const auto* entry = std::get_if<Terminfo>(&result)) {
                ++whole;
                // The one accepted cut must still give all the standard strings, with nothing left
                // of the user-defined ones.
                EXPECT_EQ(entry->strings, full.strings) << "cut at " << length;
                EXPECT_TRUE(entry->extended_strings.empty()) << "cut at " << length;
            }
        }
        // An entry with a user-defined part has one valid cut, where that part would begin.
        // Without such a part, the end of the standard data is the end of the file, which the loop
        // never reaches.
        EXPECT_EQ(whole, has_extended ? 1 : 0) << full.names.front();
    }
}

// Flipped bits may still make a readable entry, but nothing it holds can come
// from outside the input.
TEST(TerminfoReader, FlippedBitsNeverReadOutsideTheInput) {
    // A fixed seed repeats the same flips on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20240607);
    for (const auto& original : real_entries()) {
        // Positions count bits, not bytes: position 13 is bit 5 of byte 1.
        std::uniform_int_distribution<std::size_t> position(0, original.size() * 8 - 1);
        std::uniform_int_distribution<int> flips(1, 4);
        for (int round = 0; round < 2000; ++round) {
            std::string bytes = original;
            // The number of flips is drawn once per round. The same bit may be drawn twice, which
            // turns it back.
            for (int i = flips(random); i > 0; --i) {
                const auto bit = position(random);
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
            }
            const auto result = parse_terminfo(bytes);
            const auto* entry = std::get_if<Terminfo>(&result);
            // An error is an acceptable outcome. Only entries that still parse have contents to
            // check.
            if (entry == nullptr) continue;
            for (const auto& text : entry->strings) {
                // Strictly less, because the header and the string's own NUL also take up room in
                // the input.
                EXPECT_LT(text.value_or("").size(), bytes.size());
            }
            for (const auto& text : entry->extended_strings) {
                EXPECT_LT(text.name.size(), bytes.size());
                EXPECT_LT(text.value.value_or("").size(), bytes.size());
            }
            // A boolean takes one byte and a number or string offset at least two, so their counts
            // together cannot exceed the input's length.
            EXPECT_LE(entry->booleans.size() + entry->numbers.size() + entry->strings.size(),
                      bytes.size());
        }
    }
}

// Sizes near the 16-bit limits must be checked against the input, not
// trusted to allocate or to index.
TEST(TerminfoReader, HugeDeclaredSizesAreTruncationErrors) {
    // Field 0 is the magic number and stays intact, so the parse gets as far as the sizes. The two
    // bytes written make 0x7FFF, or 32767, the largest size that is not negative, while the whole
    // sample is only 75 bytes long.
    for (const int field : {1, 2, 3, 4, 5}) {
        std::string bytes = sample().bytes();
        bytes[static_cast<std::size_t>(field) * 2] = '\xff';
        bytes[static_cast<std::size_t>(field) * 2 + 1] = '\x7f';
        EXPECT_TRUE(is_error(parse_terminfo(bytes))) << "header field " << field;
    }
}

}  // namespace
}  // namespace verdict::terminal
