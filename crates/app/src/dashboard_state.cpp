#include "app/dashboard_state.hpp"

#include <string>
#include <string_view>

namespace app {
namespace {

// Finds the recipient's row, creating it with its starting values when absent.
// An existing row keeps its stored key.
RowEditState& touch_row(RowEdits& rows, std::string_view recipient_id) {
    if (const auto found = rows.find(recipient_id); found != rows.end()) return found->second;
    return rows.emplace(std::string(recipient_id), RowEditState{}).first->second;
}

}  // namespace

void DashboardState::begin_note_edit(std::string_view recipient_id) {
    RowEditState& row = touch_row(row_edits, recipient_id);
    row.state = EditState::EditingNote;
    row.error.reset();
}

// An error already on the row stays visible while the save is in flight.
void DashboardState::begin_save(std::string_view recipient_id) {
    touch_row(row_edits, recipient_id).state = EditState::Saving;
}

void DashboardState::mark_save_complete(std::string_view recipient_id) {
    RowEditState& row = touch_row(row_edits, recipient_id);
    row.state = EditState::Idle;
    row.error.reset();
}

}  // namespace app
