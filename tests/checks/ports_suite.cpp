// One test for each construct a suite written for another runner uses, in
// verdict's form, read by the checks' end-to-end tests. Tests whose names
// end in `_fails` fail on purpose, to show their failure texts. A comment
// "@name" marks the line of a check they name.

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "verdict/generators.hpp"
#include "verdict/test.hpp"
#include "verdict/typed.hpp"

namespace ports {

// Compared, but with no printed form; named alike by every compiler.
struct Pallet {
    int number;
    bool operator==(const Pallet&) const = default;
};

}  // namespace ports

namespace {

// A plain test.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// A fixture: its constructor is the set-up of each test, its destructor the
// tear-down, and what all its tests share is built once, on first use.
struct Depot {
    std::map<std::string, int> stock;
};

const Depot& shared_depot() {
    static const Depot depot = [] {
        std::cout << "shared depot built\n";
        return Depot{{{"bolts", 40}, {"nuts", 25}}};
    }();
    return depot;
}

class Stocktake {
  public:
    Stocktake() : depot(shared_depot()) { std::cout << "set up\n"; }
    ~Stocktake() { std::cout << "torn down\n"; }
    Stocktake(const Stocktake&) = delete;
    Stocktake& operator=(const Stocktake&) = delete;

  protected:
    Depot depot;
};

// Three checksums of one interface, for the typed tests; the broken one
// reads the first byte alone.
struct AddSum {
    static std::uint32_t of(const std::string& bytes) {
        std::uint32_t sum = 0;
        for (const char c : bytes) sum += static_cast<unsigned char>(c);
        return sum;
    }
};

struct XorSum {
    static std::uint32_t of(const std::string& bytes) {
        std::uint32_t sum = 0;
        for (const char c : bytes) sum ^= static_cast<unsigned char>(c);
        return sum;
    }
};

struct ShortSum {
    static std::uint32_t of(const std::string& bytes) {
        return bytes.empty() ? 0 : static_cast<unsigned char>(bytes.front());
    }
};

template <class Sum>
struct Checksummer {
    std::string input = "a";
};

int parse_count(const std::string& text) {
    std::size_t used = 0;
    const int count = std::stoi(text, &used);
    if (used != text.size()) throw std::invalid_argument("trailing characters");
    return count;
}

struct Wrapping {
    const char* description;
    std::string text;
    std::size_t width;
    std::size_t lines;
};

std::size_t lines_at(const std::string& text, std::size_t width) {
    return text.empty() ? 0 : (text.size() + width - 1) / width;
}

std::vector<Wrapping> wrapping_rows() {
    return {{"fits on one line", "parcel", 10, 1},
            {"breaks at the width", "parcels", 3, 3},
            {"nothing at all", "", 4, 0}};
}

// Rows built by a function and shared by two tables.
const std::vector<Wrapping>& shared_rows() {
    static const std::vector<Wrapping> rows = wrapping_rows();
    return rows;
}

}  // namespace

// TEST
VERDICT_TEST(splits_words) {
    const std::vector<std::string> expected = {"two", "words"};
    VERDICT_CHECK(split_words(" two  words ") == expected);
}

// TEST_F with SetUp, TearDown and SetUpTestSuite
VERDICT_FIXTURE_TEST(stocktake_counts_bolts, Stocktake) {
    std::cout << "body\n";
    VERDICT_CHECK_EQ(depot.stock["bolts"], 40);
}

VERDICT_FIXTURE_TEST(stocktake_counts_nuts, Stocktake) {
    depot.stock["nuts"] -= 5;
    VERDICT_CHECK_EQ(depot.stock["nuts"], 20);
}

// TYPED_TEST over a list of types, with a fixture template
VERDICT_TYPED_FIXTURE_TEST(checksum_of_one_byte, Checksummer, verdict::types<AddSum, XorSum>) {
    VERDICT_CHECK_EQ(T::of(this->input), std::uint32_t{'a'});
}

VERDICT_TYPED_TEST(checksum_of_nothing, verdict::types<AddSum, XorSum, ShortSum>) {
    VERDICT_CHECK_EQ(T::of(""), std::uint32_t{0});
}

// Type-parameterised tests, instantiated below for a list of types
VERDICT_TYPED_GROUP(checksums);

VERDICT_TYPED_GROUP_TEST(sees_every_byte, checksums) {
    VERDICT_CHECK(T::of("ab") != T::of("a"));  // @group_check
}

VERDICT_TYPED_GROUP_TEST(is_stable, checksums) {
    VERDICT_CHECK_EQ(T::of("depot"), T::of("depot"));
}

VERDICT_INSTANTIATE_TYPED_GROUP(sums, checksums, verdict::types<AddSum, ShortSum>);

// TEST_P with INSTANTIATE over Combine(Bool(), Values(1, 10))
VERDICT_TABLE(parses_a_count, verdict::product(verdict::bools(), verdict::values(1, 10))) {
    const auto& [padded, count] = row;
    const std::string text = std::to_string(count) + (padded ? " " : "");
    if (padded) {
        VERDICT_CHECK_THROWS(parse_count(text), std::invalid_argument);
    } else {
        VERDICT_CHECK_EQ(parse_count(text), count);
    }
}

// Rows of free text from a function, feeding two tables, one with a fixture
VERDICT_TABLE(wraps_text, wrapping_rows()) {
    VERDICT_CHECK_EQ(lines_at(row.text, row.width), row.lines);
}

VERDICT_FIXTURE_TABLE(wraps_stocked_text, Stocktake, shared_rows()) {
    VERDICT_CHECK_LE(lines_at(row.text, row.width), row.text.size());
}

VERDICT_TABLE(wraps_shared_text, shared_rows()) {
    VERDICT_CHECK_GE(row.width, std::size_t{3});
}

// Generator rows (values of a generator)
VERDICT_TABLE(doubles_stay_even, verdict::values(2, 8, 30)) {
    VERDICT_CHECK(row * 2 % 4 == 0);
}

// SECTION / SUBCASE: each leaf runs once, with the set-up run afresh
VERDICT_TEST(sections_run_each_leaf_once) {
    std::vector<std::string> parcels = {"bolts"};
    VERDICT_SECTION("adding") {
        parcels.push_back("nuts");
        VERDICT_SECTION("one more") {
            parcels.push_back("washers");
            VERDICT_CHECK_EQ(parcels.size(), std::size_t{3});
            std::cout << "leaf adding/one more\n";
        }
        VERDICT_SECTION("none more") {
            VERDICT_CHECK_EQ(parcels.size(), std::size_t{2});
            std::cout << "leaf adding/none more\n";
        }
    }
    VERDICT_SECTION("removing") {
        parcels.pop_back();
        VERDICT_CHECK(parcels.empty());
        std::cout << "leaf removing\n";
    }
}

VERDICT_TEST(section_fails) {
    int count = 1;
    VERDICT_SECTION("counting") {
        VERDICT_SECTION("up") {
            VERDICT_CHECK_EQ(++count, 2);
        }
        VERDICT_SECTION("down") {
            VERDICT_CHECK_EQ(--count, 1);  // @section_check
        }
    }
    VERDICT_SECTION("after") {
        std::cout << "later leaves still run\n";
    }
}

VERDICT_TEST(section_name_repeated_fails) {
    VERDICT_SECTION("twice") {}  // @first_twice
    VERDICT_SECTION("twice") {}  // @twice
}

// Throw checks and checks on texts
VERDICT_TEST(throw_checks_pass) {
    VERDICT_CHECK_NO_THROW(parse_count("12"));
    VERDICT_CHECK_THROWS_ANY(parse_count("x"));
    VERDICT_CHECK_THROWS(parse_count("1x"), std::invalid_argument);
    VERDICT_CHECK_THROWS_WITH(parse_count("1x"), std::invalid_argument, "trailing characters");
}

VERDICT_TEST(throw_checks_fails) {
    VERDICT_EXPECT_NO_THROW(parse_count("1x"));   // @no_throw
    VERDICT_EXPECT_THROWS_ANY(parse_count("7"));  // @throws_any
}

VERDICT_TEST(string_checks_fails) {
    const std::string sender = "Depot North";
    const char* receiver = "Depot South";
    VERDICT_EXPECT(sender == receiver);                          // @string_equal
    VERDICT_EXPECT_NE(std::string_view(sender), "Depot North");  // @string_ne
    VERDICT_EXPECT(sender.starts_with("South"));                 // @string_truth
}

VERDICT_TEST(relational_checks_fails) {
    const int stocked = 4;
    const unsigned ordered = 7;
    VERDICT_EXPECT_GE(stocked, ordered);  // @ge
    VERDICT_EXPECT(stocked > ordered);    // @decomposed_gt
    verdict::Message why;
    why << "order " << 12 << " of " << 3.5;
    VERDICT_EXPECT_LT(ordered, stocked, why);  // @lt
}

VERDICT_TEST(float_checks_fails) {
    VERDICT_CHECK_FLOAT_EQ(0.1 + 0.2, 0.3);
    VERDICT_CHECK_FLOAT_EQ(0.1f * 3, 0.3f, 1);
    VERDICT_EXPECT_FLOAT_EQ(1.0, 1.0000001);  // @ulps
}

VERDICT_TEST(unprintable_values_fails) {
    const ports::Pallet first{1};
    VERDICT_CHECK(first == ports::Pallet{2});  // @unprintable
}
