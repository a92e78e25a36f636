// Integration tests of the dashboard edit layer against a recording client.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/commands.hpp"
#include "app/dashboard_client.hpp"
#include "app/dashboard_state.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

// A value with a single-thread access mark: any number of reads, or one
// write. An access that overlaps a write ends the test.
template <class T>
class GuardedCell {
  public:
    // Counts itself in readers_ for as long as it lives, so several reads may overlap. It points
    // at the cell and must not outlive it. Copying is deleted because a copy's destructor would
    // lower the count a second time.
    class Read {
      public:
        explicit Read(const GuardedCell& cell) : cell_(&cell) { ++cell_->readers_; }
        ~Read() { --cell_->readers_; }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

      private:
        const GuardedCell* cell_;
    };

    // Holds writing_ from construction to destruction. A plain flag is enough, since write()
    // refuses while any other access is open. It hands out a mutable T& even from a const cell,
    // because value_ is mutable.
    class Write {
      public:
        explicit Write(const GuardedCell& cell) : cell_(&cell) { cell_->writing_ = true; }
        ~Write() { cell_->writing_ = false; }
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

      private:
        const GuardedCell* cell_;
    };

    // name_ is a view and copies nothing, so the name must outlive the cell; the string literals
    // used below do.
    GuardedCell(std::string_view name, T value) : name_(name), value_(std::move(value)) {}

    [[nodiscard]] Read read(verdict::SourcePosition where) const {
        // Open readers don't matter here, only a writer does. refuse() never returns, so the guard
        // is built only when access is allowed.
        if (writing_) refuse("read", "a write access is open", where);
        return Read(*this);
    }

    [[nodiscard]] Write write(verdict::SourcePosition where) const {
        // For example, with one Read alive readers_ is 1 and a write is refused; once that guard
        // is destroyed the count is 0 and the write goes through.
        if (writing_ || readers_ > 0) refuse("write", "another access is open", where);
        return Write(*this);
    }

  private:
    // Builds a text such as "write access to `save_note_calls` refused: another access is open"
    // and reports it at the caller's position.
    [[noreturn]] void refuse(std::string_view access, std::string_view reason,
                             verdict::SourcePosition where) const {
        verdict::fail(where, std::string(access) + " access to `" + std::string(name_) +
                                 "` refused: " + std::string(reason));
    }

    std::string_view name_;
    // Mutable, like the two marks below, so that const client methods can record calls and take
    // guards through a const cell.
    mutable T value_;
    mutable std::size_t readers_ = 0;
    mutable bool writing_ = false;
};

// Owns its strings: save_note receives views, which need not stay valid after the call.
struct SaveNoteCall {
    std::string package_id;
    std::string note;
};

// Serves at most one stored summary and records every save_note call.
class RecordingClient {
  public:
    RecordingClient() = default;
    // Replaces the default initializer of stored_summary; save_note_calls still starts empty.
    explicit RecordingClient(app::RecipientSummary summary)
        : stored_summary("stored_summary", std::move(summary)) {}

    [[nodiscard]] std::optional<app::RecipientSummary> recipient_summary(
        std::string_view recipient_id) const {
        const auto stored = stored_summary.read(VERDICT_HERE);
        // An empty store and a different id give the same answer, nullopt. The has_value() test
        // must come first, as the id is read through the optional.
        if (!stored->has_value() || (*stored)->recipient_id != recipient_id) return std::nullopt;
        // The first star goes through the guard, the second through the optional. The summary is
        // copied into the result before the guard closes, so the caller owns what it gets.
        return **stored;
    }

    [[nodiscard]] app::UnitResult save_note(std::string_view package_id,
                                            std::string_view note) const {
        // The write access ends when the function returns, which leaves the list free for a test
        // to read afterwards.
        const auto calls = save_note_calls.write(VERDICT_HERE);
        calls->push_back({std::string(package_id), std::string(note)});
        // An empty initializer makes the expected hold its value, so saving succeeds every time.
        return {};
    }

    // This and the two submit methods below succeed without recording anything; a test can't learn
    // from this client whether they were called.
    [[nodiscard]] app::UnitResult submit_value(std::string_view) const { return {}; }
    [[nodiscard]] app::UnitResult submit_pair(std::string_view, std::string_view) const {
        return {};
    }
    [[nodiscard]] app::TextResult submit_details(std::string_view, std::string_view,
                                                 std::optional<std::string_view>,
                                                 std::optional<std::string_view>) const {
        return std::string();
    }

    GuardedCell<std::optional<app::RecipientSummary>> stored_summary{"stored_summary",
                                                                     std::nullopt};
    GuardedCell<std::vector<SaveNoteCall>> save_note_calls{"save_note_calls", {}};
};

// Stops the build here if a signature above no longer satisfies the concept.
static_assert(app::DashboardClient<RecordingClient>);

// Returns null when the recipient has no row. Otherwise the pointer leads into the state's own
// map, so later edits show through it and it is valid only while that row exists.
const app::RowEditState* find_row(const app::DashboardState& state, std::string_view recipient_id) {
    const auto row = state.row_edits.find(recipient_id);
    return row == state.row_edits.end() ? nullptr : &row->second;
}

}  // namespace

// Walks one row through EditingNote, Saving and Idle. The test makes each state change itself,
// since the dispatcher is given the client but not the state.
VERDICT_TEST(note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client) {
    app::DashboardState state;
    const RecordingClient client;
    const app::CommandDispatcher dispatcher(client);

    // Each check looks the row up afresh.
    state.begin_note_edit("r-1");
    const app::RowEditState& editing = VERDICT_REQUIRE(find_row(state, "r-1"));
    VERDICT_CHECK_EQ(editing.state, app::EditState::EditingNote,
                     "state should be EditingNote after begin_note_edit");

    state.begin_save("r-1");
    const app::RowEditState& saving = VERDICT_REQUIRE(find_row(state, "r-1"));
    VERDICT_CHECK_EQ(saving.state, app::EditState::Saving,
                     "state should be Saving before dispatch");

    // Only package_id and note can be checked later, because save_note takes no recipient id.
    const app::DispatchOutcome outcome = dispatcher.dispatch_command(app::SaveNote{
        .recipient_id = "r-1", .package_id = "pkg-1", .note = "Important delivery note"});
    VERDICT_CHECK(outcome.success, "SaveNote dispatch should succeed");

    state.mark_save_complete("r-1");
    const app::RowEditState& saved = VERDICT_REQUIRE(find_row(state, "r-1"));
    VERDICT_CHECK_EQ(saved.state, app::EditState::Idle,
                     "state should be Idle after mark_save_complete");
    const app::RowEditState& cleared = VERDICT_REQUIRE(find_row(state, "r-1"));
    VERDICT_CHECK_EQ(cleared.error, std::nullopt, "no error after successful save");

    // This read access stays open to the end of the test, so a SaveNote dispatched after this line
    // would be refused by the cell.
    const auto calls = client.save_note_calls.read(VERDICT_HERE);
    VERDICT_CHECK_EQ(calls->size(), 1, "exactly one save_note call");
    VERDICT_CHECK_EQ((*calls)[0].package_id, "pkg-1", "correct package_id forwarded");
    VERDICT_CHECK_EQ((*calls)[0].note, "Important delivery note", "exact note content forwarded");
}

VERDICT_TEST(recipient_summary_data_flows_from_client_trait_to_app_layer) {
    const RecordingClient client(app::RecipientSummary{
        .recipient_id = "r-1",
        .items_in_possession = {"Hoodie", "Poster"},
        .last_shipment_date = "2026-02-15",
        .last_shipment_products = {"Hoodie"},
        .last_status_update = "In Transit",
    });

    // Not const, so that the summary can be moved out of it below.
    std::optional<app::RecipientSummary> answer = client.recipient_summary("r-1");
    VERDICT_CHECK(answer.has_value(), "summary should be returned for known recipient");
    const app::RecipientSummary summary = std::move(*answer);

    VERDICT_CHECK_EQ(summary.recipient_id, "r-1");
    VERDICT_CHECK_EQ(summary.items_in_possession, std::vector<std::string>{"Hoodie", "Poster"},
                     "all items in possession");
    VERDICT_CHECK_EQ(summary.last_shipment_date, std::optional<std::string>("2026-02-15"),
                     "last shipment date present");
    VERDICT_CHECK_EQ(summary.last_shipment_products, std::vector<std::string>{"Hoodie"},
                     "products received in last shipment");
    VERDICT_CHECK_EQ(summary.last_status_update, std::optional<std::string>("In Transit"),
                     "last status update present");

    // The client does hold a summary here, so this exercises the id mismatch and not the empty
    // store.
    const std::optional<app::RecipientSummary> unknown = client.recipient_summary("unknown-id");
    VERDICT_CHECK(!unknown.has_value(), "unknown recipient should return None");
}

int main(int argc, char** argv) {
    // Tests are listed by hand, each as the address of its name with `_test` appended, in
    // ascending name order. A new test needs an entry here.
    static constexpr std::array tests{
        &note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client_test,
        &recipient_summary_data_flows_from_client_trait_to_app_layer_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
