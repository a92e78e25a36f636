/*
 * Checks how three DashboardState operations change the row_edits map, and which values a new
 * state starts with. One table pairs each operation, held as a member pointer, with the edit state
 * it leaves behind and whether an earlier error survives it. Parameterised suites run that table
 * against an absent row and against a filled one, and a further suite chains its entries on one
 * row. The remaining tests cover lookup by exact id, the starting slots, and the names and numbers
 * of EditState.
 */
#include "app/dashboard_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::DashboardState;
using app::EditState;
using app::RowEditState;

using Operation = void (DashboardState::*)(std::string_view);

struct OperationCase {
    const char* name;
    Operation operation;
    EditState resulting_state;
    // True when an error text already in the row must survive the operation. On a new row the
    // error is absent either way.
    bool keeps_error;
};

// The order matters: note, save and complete further down refer to entries 0, 1 and 2 by position.
const OperationCase kOperations[] = {
    {"begin_note_edit", &DashboardState::begin_note_edit, EditState::EditingNote, false},
    {"begin_save", &DashboardState::begin_save, EditState::Saving, true},
    {"mark_save_complete", &DashboardState::mark_save_complete, EditState::Idle, false},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in messages
// instead of the object's raw bytes.
void PrintTo(const OperationCase& c, std::ostream* out) {
    *out << c.name;
}

// The result becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<OperationCase>& info) {
    return info.param.name;
}

// The row for `id`, failing the test when there is none.
const RowEditState& row_of(const DashboardState& state, std::string_view id) {
    const auto found = state.row_edits.find(id);
    EXPECT_NE(found, state.row_edits.end()) << "no row for \"" << id << '"';
    // EXPECT_NE records the failure but lets the function go on, so the end iterator must not be
    // dereferenced. The static row gives the caller a valid reference that outlives the call.
    static const RowEditState missing;
    return found == state.row_edits.end() ? missing : found->second;
}

TEST(DashboardState, LookupNeverCreatesARow) {
    DashboardState state;
    EXPECT_TRUE(state.row_edits.empty());
    state.begin_save("r-1");
    for (std::string_view id : {"r-2", "", "R-1", "unknown-id"}) {
        EXPECT_EQ(state.row_edits.find(id), state.row_edits.end()) << id;
        EXPECT_FALSE(state.row_edits.contains(id)) << id;
    }
    // An inserting access such as operator[] in the loop would have left five rows: "r-1" and the
    // four ids looked up.
    EXPECT_EQ(state.row_edits.size(), 1u);
    EXPECT_EQ(row_of(state, "r-1").state, EditState::Saving);
}

class FirstTouch : public testing::TestWithParam<OperationCase> {};

TEST_P(FirstTouch, CreatesOneRowWithStartingValuesThenAppliesTheChange) {
    const OperationCase& c = GetParam();
    DashboardState state;
    (state.*c.operation)("r-1");

    // ASSERT stops the test here, because begin() is dereferenced next and an empty map has no
    // element to read.
    ASSERT_EQ(state.row_edits.size(), 1u);
    const auto& [key, row] = *state.row_edits.begin();
    EXPECT_EQ(key, "r-1");
    EXPECT_EQ(row.state, c.resulting_state);
    EXPECT_EQ(row.error, std::nullopt);
    // The starting choices are compared as numbers, so moving the default enumerator to another
    // position fails the test as well.
    EXPECT_EQ(static_cast<std::uint8_t>(row.choice_a), 2);
    EXPECT_EQ(static_cast<std::uint8_t>(row.choice_b), 0);
    EXPECT_EQ(row.extra_text, std::nullopt);
    EXPECT_FALSE(row.extra_flag);
}

TEST_P(FirstTouch, AcceptsTheEmptyIdAsAnyOther) {
    DashboardState state;
    (state.*GetParam().operation)("");
    EXPECT_EQ(row_of(state, "").state, GetParam().resulting_state);
}

INSTANTIATE_TEST_SUITE_P(EachOperation, FirstTouch, testing::ValuesIn(kOperations), case_name);

class TouchOfExistingRow : public testing::TestWithParam<OperationCase> {};

// A caller may write `error` and the other fields directly; the operations
// must change only what they own, never reset the row.
TEST_P(TouchOfExistingRow, ChangesOnlyStateAndError) {
    const OperationCase& c = GetParam();
    DashboardState state;
    state.begin_note_edit("r-1");
    RowEditState& row = state.row_edits.find(std::string_view("r-1"))->second;
    row.error = "save failed: timeout";
    row.choice_a = app::ChoiceA::First;
    row.choice_b = app::ChoiceB::Second;
    row.extra_text = "draft";
    row.extra_flag = true;

    (state.*c.operation)("r-1");

    ASSERT_EQ(state.row_edits.size(), 1u);
    // The row is looked up again rather than read through the earlier reference, so the checks do
    // not rely on that reference surviving the operation.
    const RowEditState& after = row_of(state, "r-1");
    EXPECT_EQ(after.state, c.resulting_state);
    // begin_save must keep the timeout text; begin_note_edit and mark_save_complete must clear it.
    if (c.keeps_error) {
        EXPECT_EQ(after.error, std::optional<std::string>("save failed: timeout"));
    } else {
        EXPECT_EQ(after.error, std::nullopt);
    }
    EXPECT_EQ(after.choice_a, app::ChoiceA::First);
    EXPECT_EQ(after.choice_b, app::ChoiceB::Second);
    EXPECT_EQ(after.extra_text, std::optional<std::string>("draft"));
    EXPECT_TRUE(after.extra_flag);
}

INSTANTIATE_TEST_SUITE_P(EachOperation, TouchOfExistingRow, testing::ValuesIn(kOperations),
                         case_name);

struct SequenceCase {
    const char* name;
    std::vector<OperationCase> steps;
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class OperationSequence : public testing::TestWithParam<SequenceCase> {};

// No transition is refused: each step lands in its own state whatever came
// before.
TEST_P(OperationSequence, EachStepReadsBackItsOwnState) {
    DashboardState state;
    for (const OperationCase& step : GetParam().steps) {
        (state.*step.operation)("r-1");
        EXPECT_EQ(row_of(state, "r-1").state, step.resulting_state) << "after " << step.name;
    }
    EXPECT_EQ(state.row_edits.size(), 1u);
    // The error starts absent and no step sets one, so it is still absent even after begin_save,
    // which keeps whatever it finds.
    EXPECT_EQ(row_of(state, "r-1").error, std::nullopt);
}

const OperationCase& note = kOperations[0];
const OperationCase& save = kOperations[1];
const OperationCase& complete = kOperations[2];

INSTANTIATE_TEST_SUITE_P(
    Sequences, OperationSequence,
    testing::Values(SequenceCase{"note_save_complete", {note, save, complete}},
                    SequenceCase{"complete_straight_after_note", {note, complete}},
                    SequenceCase{"note_again_while_saving", {note, save, note}},
                    SequenceCase{"save_twice_then_complete", {save, save, complete}},
                    SequenceCase{"complete_then_save", {complete, save}}),
    [](const testing::TestParamInfo<SequenceCase>& row) { return row.param.name; });

TEST(DashboardState, KeepsOneRowPerExactId) {
    DashboardState state;
    state.begin_note_edit("r-1");
    state.begin_save("R-1");
    state.mark_save_complete("r-1 ");
    state.begin_save("r-1");
    state.begin_save("r-1");

    // Five calls leave three rows: "r-1" is touched three times, while the upper-case id and the
    // one with a trailing blank each get their own. Trimming or case folding of ids would lower
    // this count.
    EXPECT_EQ(state.row_edits.size(), 3u);
    EXPECT_EQ(row_of(state, "r-1").state, EditState::Saving);
    EXPECT_EQ(row_of(state, "R-1").state, EditState::Saving);
    EXPECT_EQ(row_of(state, "r-1 ").state, EditState::Idle);
    EXPECT_FALSE(state.row_edits.contains(std::string_view(" r-1")));
}

TEST(DashboardState, NewStateCarriesStartingSlotBankAndAux) {
    const DashboardState state;
    const app::SlotBank& bank = state.slot_bank;
    EXPECT_FALSE(bank.bank_flag);
    EXPECT_FALSE(bank.time_value.has_value());
    // The size must hold before the loop, which checks as many slots as it finds and would pass on
    // an empty container.
    ASSERT_EQ(bank.slots.size(), 4u);
    for (std::size_t index = 0; index < bank.slots.size(); ++index) {
        const app::SlotState& slot = bank.slots[index];
        // Adds the slot index to failures inside the loop, which would otherwise look the same for
        // each slot.
        SCOPED_TRACE(testing::Message() << "slot " << index);
        EXPECT_TRUE(slot.text.empty());
        EXPECT_TRUE(slot.set_a.empty());
        EXPECT_TRUE(slot.set_b.empty());
        EXPECT_EQ(static_cast<std::uint8_t>(slot.choice), 2);
        EXPECT_EQ(slot.optional_text, std::nullopt);
        EXPECT_FALSE(slot.slot_flag);
    }
    EXPECT_TRUE(state.aux.entries.empty());
    EXPECT_EQ(state.aux.path, std::nullopt);
}

// One byte per enum also means that the casts to std::uint8_t in these tests drop no bits.
static_assert(sizeof(EditState) == 1);
static_assert(sizeof(app::ChoiceA) == 1 && sizeof(app::ChoiceB) == 1 &&
              sizeof(app::SlotChoice) == 1);

struct NameCase {
    EditState state;
    std::uint8_t order;
    std::string_view name;
};

TEST(EditState, DebugNameIsTheBareNameInDeclaredOrder) {
    const NameCase cases[] = {
        {EditState::Idle, 0, "Idle"},
        {EditState::EditingNote, 1, "EditingNote"},
        {EditState::EditingItems, 2, "EditingItems"},
        {EditState::Saving, 3, "Saving"},
        {EditState::SaveError, 4, "SaveError"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(debug_name(c.state), c.name);  // unqualified: reached by ADL as the runner does
        // Pins the numeric value too: an enumerator inserted ahead of Saving without explicit
        // values would move it from 3 to 4.
        EXPECT_EQ(static_cast<std::uint8_t>(c.state), c.order) << c.name;
    }
}

}  // namespace
