#pragma once

// Edit state of the dashboard: one row record per recipient touched by an
// edit, plus members that are only carried along with the state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace app {

enum class EditState : std::uint8_t { Idle, EditingNote, EditingItems, Saving, SaveError };

// The bare name of the value; found by argument-dependent lookup when a value
// is written into a failure text.
[[nodiscard]] constexpr std::string_view debug_name(EditState state) noexcept {
    switch (state) {
        case EditState::Idle:
            return "Idle";
        case EditState::EditingNote:
            return "EditingNote";
        case EditState::EditingItems:
            return "EditingItems";
        case EditState::Saving:
            return "Saving";
        case EditState::SaveError:
            return "SaveError";
    }
    return {};
}

// No operation here gives these choices a meaning; only their starting values
// are fixed.
enum class ChoiceA : std::uint8_t { First, Second, Third };
enum class ChoiceB : std::uint8_t { First, Second, Third };
enum class SlotChoice : std::uint8_t { First, Second, Third };

struct RowEditState {
    ChoiceA choice_a = ChoiceA::Third;
    ChoiceB choice_b = ChoiceB::First;
    std::optional<std::string> extra_text;
    EditState state = EditState::Idle;
    bool extra_flag = false;
    std::optional<std::string> error;
};

struct SlotState {
    std::string text;
    std::unordered_set<std::string> set_a;
    std::unordered_set<std::string> set_b;
    SlotChoice choice = SlotChoice::Third;
    std::optional<std::string> optional_text;
    bool slot_flag = false;
};

struct TimeValue {
    std::uint64_t seconds = 0;
    std::uint32_t nanos = 0;  // always below 1'000'000'000
};

struct SlotBank {
    bool bank_flag = false;
    std::array<SlotState, 4> slots{};
    std::optional<TimeValue> time_value;
};

// Owns nothing, so an entry's value can be copied freely.
struct WordPair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

struct AuxState {
    std::unordered_map<std::string, WordPair> entries;
    std::optional<std::filesystem::path> path;
};

// Lets callers look a row up by a string_view without building a key.
struct TextHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

using RowEdits = std::unordered_map<std::string, RowEditState, TextHash, std::equal_to<>>;

struct DashboardState {
    RowEdits row_edits;
    SlotBank slot_bank;
    AuxState aux;

    // Each creates the recipient's row on first touch; none refuses a
    // transition from whatever state the row is in.
    void begin_note_edit(std::string_view recipient_id);
    void begin_save(std::string_view recipient_id);
    void mark_save_complete(std::string_view recipient_id);
};

}  // namespace app
