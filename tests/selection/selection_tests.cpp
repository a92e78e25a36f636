/*
 * Checks which tests a set of options selects, and how a seed reorders them, on small hand-made
 * lists of descriptors. For selection, a table row is turned into options, passed to select_tests,
 * and the names that come back are compared in order, along with the filtered-out count. For
 * shuffling, the list is reordered in place and again compared by name. Results are held as string
 * views, so the text of each name has to outlive the descriptor list it came from. The tag cases
 * at the end reuse the helpers defined at the start.
 */
#include "selection/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using verdict::ExpectedFailure;
using verdict::Options;
using verdict::RunIgnored;
using verdict::TestDescriptor;

// The case table relies on the words in these two names: only this one contains "note", and only
// the next contains "recipient" and "summary". Changing either changes which rows match.
constexpr std::string_view note_edit =
    "note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client";
constexpr std::string_view recipient_summary =
    "recipient_summary_data_flows_from_client_trait_to_app_layer";

TestDescriptor named(std::string_view name) {
    TestDescriptor test;
    test.name = name;
    return test;
}

// Registration order, ascending by name.
std::vector<TestDescriptor> registered() {
    // One test is ignored with a reason, two expect a failure, and two are plain. Expected lists
    // in the table follow this order, since selection keeps it.
    TestDescriptor slow = named("beta_slow");
    slow.ignore = true;
    slow.ignore_message = "takes a minute";
    TestDescriptor panics = named("gamma_panics");
    panics.expected_failure = {ExpectedFailure::Mode::Yes, {}};
    TestDescriptor panics_with = named("gamma_panics_with_text");
    panics_with.expected_failure = {ExpectedFailure::Mode::WithText, "boom"};
    return {slow, panics, panics_with, named(note_edit), named(recipient_summary)};
}

// The options that selection reads, each with its default.
struct Criteria {
    // The table uses designated initializers, which must name fields in the order declared here,
    // so moving a field breaks the rows that set it.
    std::vector<std::string> filters{};
    bool exact = false;
    std::vector<std::string> skip{};
    RunIgnored run_ignored = RunIgnored::No;
    bool exclude_should_panic = false;

    // Tag options stay at their defaults here; they have a test of their own below.
    [[nodiscard]] Options options() const {
        Options result;
        result.filters = filters;
        result.exact = exact;
        result.skip = skip;
        result.run_ignored = run_ignored;
        result.exclude_should_panic = exclude_should_panic;
        return result;
    }
};

struct SelectionCase {
    std::string_view description;
    Criteria criteria;
    std::vector<std::string_view> expected;  // in order
    // Selected tests whose ignore flag must still be set afterwards. Any other selected test must
    // have it cleared.
    std::vector<std::string_view> still_ignored;
};

std::vector<std::string_view> names(const std::vector<TestDescriptor>& tests) {
    std::vector<std::string_view> result;
    for (const auto& test : tests) result.push_back(test.name);
    return result;
}

// A name is kept if it matches any filter and no skip; `exact` governs both lists. The empty
// string is part of every name, so as a filter it keeps all five tests and as a skip it removes
// all five, but as an exact filter it equals no name. RunIgnored::Only narrows the list after the
// filters, so "note" leaves nothing, as neither match is ignored.
TEST(SelectTests, FiltersSkipsAndIgnoredHandling) {
    const std::string summary(recipient_summary);
    const std::vector<SelectionCase> cases = {
        {"no options",
         {},
         {"beta_slow", "gamma_panics", "gamma_panics_with_text", note_edit, recipient_summary},
         {"beta_slow"}},
        {"substring filter", {.filters = {"recipient"}}, {recipient_summary}, {}},
        {"exact filter on a part of a name", {.filters = {"recipient"}, .exact = true}, {}, {}},
        {"exact filter on a whole name",
         {.filters = {summary}, .exact = true},
         {recipient_summary},
         {}},
        {"any of two filters",
         {.filters = {"note", "summary"}},
         {note_edit, recipient_summary},
         {}},
        {"empty filter",
         {.filters = {""}},
         {"beta_slow", "gamma_panics", "gamma_panics_with_text", note_edit, recipient_summary},
         {"beta_slow"}},
        {"empty exact filter", {.filters = {""}, .exact = true}, {}, {}},
        {"filters compare bytes", {.filters = {"Note"}}, {}, {}},
        {"skip",
         {.skip = {"note"}},
         {"beta_slow", "gamma_panics", "gamma_panics_with_text", recipient_summary},
         {"beta_slow"}},
        {"two skips",
         {.filters = {"_"}, .skip = {"note", "summary"}},
         {"beta_slow", "gamma_panics", "gamma_panics_with_text"},
         {"beta_slow"}},
        {"exact skip",
         {.exact = true, .skip = {"gamma_panics"}},
         {"beta_slow", "gamma_panics_with_text", note_edit, recipient_summary},
         {"beta_slow"}},
        {"empty skip", {.skip = {""}}, {}, {}},
        {"filter then skip",
         {.filters = {"gamma", "note"}, .skip = {"with_text"}},
         {"gamma_panics", note_edit},
         {}},
        {"exclude expected failures",
         {.exclude_should_panic = true},
         {"beta_slow", note_edit, recipient_summary},
         {"beta_slow"}},
        {"ignored also",
         {.run_ignored = RunIgnored::Also},
         {"beta_slow", "gamma_panics", "gamma_panics_with_text", note_edit, recipient_summary},
         {}},
        {"ignored only", {.run_ignored = RunIgnored::Only}, {"beta_slow"}, {}},
        {"ignored only after filters",
         {.filters = {"note"}, .run_ignored = RunIgnored::Only},
         {},
         {}},
    };
    const std::vector<TestDescriptor> tests = registered();
    for (const auto& c : cases) {
        const verdict::Selection selection = verdict::select_tests(tests, c.criteria.options());
        EXPECT_EQ(names(selection.tests), c.expected) << c.description;
        // Whatever the reason a test was dropped, it counts as filtered out: "two skips" keeps 3
        // of the 5, so 2 are expected here, and "ignored only" gives 4.
        EXPECT_EQ(selection.filtered_out, tests.size() - c.expected.size()) << c.description;
        for (const auto& test : selection.tests) {
            // With RunIgnored::Also or Only, beta_slow is selected with its flag cleared, so that
            // it will run; with the default it is selected but stays ignored.
            const bool ignored = std::find(c.still_ignored.begin(), c.still_ignored.end(),
                                           test.name) != c.still_ignored.end();
            EXPECT_EQ(test.ignore, ignored) << c.description << ": " << test.name;
        }
    }
}

// Clearing the ignore flag must leave the reason in place.
TEST(SelectTests, KeepsTheRestOfEachDescriptor) {
    const std::vector<TestDescriptor> tests = registered();
    const verdict::Selection selection = verdict::select_tests(
        tests, Criteria{.filters = {"beta"}, .run_ignored = RunIgnored::Also}.options());
    ASSERT_EQ(selection.tests.size(), 1u);
    EXPECT_EQ(selection.tests[0].ignore_message, std::optional<std::string_view>("takes a minute"));
}

std::vector<TestDescriptor> ten_tests() {
    // Static, so the characters live until the program ends. The shuffle tests hold views of these
    // names after the descriptors are gone.
    static const std::vector<std::string> ten = {"t0", "t1", "t2", "t3", "t4",
                                                 "t5", "t6", "t7", "t8", "t9"};
    std::vector<TestDescriptor> tests;
    for (const auto& name : ten) tests.push_back(named(name));
    return tests;
}

// Takes the list by value: the shuffle works in place, and the caller's list must keep its order
// for the next comparison.
std::vector<std::string_view> shuffled(std::vector<TestDescriptor> tests, std::uint64_t seed) {
    verdict::shuffle_tests(tests, seed);
    return names(tests);
}

TEST(ShuffleTests, SameSeedAndNamesGiveTheSameOrder) {
    const auto tests = ten_tests();
    const auto first = shuffled(tests, 42);
    EXPECT_EQ(shuffled(tests, 42), first);

    // The names ascend from t0 to t9, so sorting the shuffled list must give back the original.
    // This shows that no test was lost or repeated.
    auto sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names(tests));

    EXPECT_NE(shuffled(tests, 43), first);
    EXPECT_NE(first, names(tests));
}

TEST(ShuffleTests, OrderDependsOnTheNames) {
    auto renamed = ten_tests();
    renamed[9].name = "t9b";
    std::vector<std::string_view> positions;
    // Cuts "t9b" back to "t9", so that only positions are compared. Without the cut the lists
    // would differ by the renamed test even if the order were the same.
    for (auto name : shuffled(renamed, 42)) positions.push_back(name.substr(0, 2));
    EXPECT_NE(positions, shuffled(ten_tests(), 42));
}

// A seed must give the same order in every version of the runner, so that a
// shuffled run can be repeated; these orders were cross-checked with a
// separate implementation of the shuffle.
TEST(ShuffleTests, PinnedOrders) {
    EXPECT_EQ(shuffled(ten_tests(), 42),
              (std::vector<std::string_view>{"t1", "t8", "t2", "t0", "t7", "t5", "t3", "t9", "t4",
                                             "t6"}));
    EXPECT_EQ(shuffled(ten_tests(), 43),
              (std::vector<std::string_view>{"t2", "t3", "t7", "t1", "t6", "t5", "t8", "t4", "t0",
                                             "t9"}));
    // Even a list of two has a pinned order: seed 1 swaps the pair.
    EXPECT_EQ(shuffled({named(note_edit), named(recipient_summary)}, 1),
              (std::vector<std::string_view>{recipient_summary, note_edit}));
}

// With nothing to reorder, the list must come back unchanged, an empty one included.
TEST(ShuffleTests, EmptyAndSingleLists) {
    EXPECT_TRUE(shuffled({}, 7).empty());
    EXPECT_EQ(shuffled({named("only")}, 7), std::vector<std::string_view>{"only"});
}

}  // namespace

namespace verdict {
namespace {

TEST(SelectTests, TagsPickAnyOfTheWantedAndDropEveryUnwanted) {
    TestDescriptor db = named("db_read");
    db.tags = "db slow";
    TestDescriptor net = named("net_ping");
    net.tags = "net";
    TestDescriptor both = named("sync");
    // Two spaces between the tags: the gap must not hide "net" from the filter.
    both.tags = "db  net";
    TestDescriptor prefix = named("dbx_only");
    prefix.tags = "dbx";
    const std::vector<TestDescriptor> tests = {db, net, both, prefix, named("untagged")};
    // With no wanted tags every test qualifies, untagged ones too; with some, one match is enough.
    // An unwanted tag outweighs a wanted one: asking for "db" without "net" drops "sync", which
    // has both, and leaves only "db_read".
    const struct {
        std::vector<std::string> tags;
        std::vector<std::string> skip_tags;
        std::vector<std::string_view> expected;
    } cases[] = {
        {{}, {}, {"db_read", "net_ping", "sync", "dbx_only", "untagged"}},
        // A tag is a whole word: "db" is not the start of "dbx".
        {{"db"}, {}, {"db_read", "sync"}},
        {{"db", "net"}, {}, {"db_read", "net_ping", "sync"}},
        {{}, {"slow"}, {"net_ping", "sync", "dbx_only", "untagged"}},
        {{"db"}, {"net"}, {"db_read"}},
        {{"nothing"}, {}, {}},
    };
    for (const auto& c : cases) {
        Options options;
        options.tags = c.tags;
        options.skip_tags = c.skip_tags;
        const Selection selection = select_tests(tests, options);
        // These rows have no description, so the two tag lists identify the failing one.
        EXPECT_EQ(names(selection.tests), c.expected)
            << ::testing::PrintToString(c.tags) << " " << ::testing::PrintToString(c.skip_tags);
        EXPECT_EQ(selection.filtered_out, tests.size() - c.expected.size());
    }
}

}  // namespace
}  // namespace verdict
