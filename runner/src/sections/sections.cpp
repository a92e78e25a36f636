#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "failure/test_state.hpp"
#include "sections/section_path.hpp"
#include "verdict/debug.hpp"
#include "verdict/sections.hpp"

namespace verdict {
namespace {

struct Node {
    std::string name;
    SourcePosition where{};
    // Owned one by one, so that a node stays where it is while children are added.
    std::vector<std::unique_ptr<Node>> children;
    bool done = false;
    std::size_t seen_in_run = 0;
    std::size_t entered_child_in_run = 0;

    [[nodiscard]] bool children_done() const {
        return std::ranges::all_of(children, [](const auto& child) { return child->done; });
    }
};

std::string position_text(SourcePosition where) {
    return std::string(where.file) + ':' + std::to_string(where.line) + ':' +
           std::to_string(where.column);
}

// The sections of one test body, over all its runs.
class Tracker {
  public:
    // Starts a run from the top; false once every leaf has run.
    bool next_run() {
        ++run_;
        path_.clear();
        unwound_path_.clear();
        return run_ == 1 || !root_.children_done();
    }

    [[nodiscard]] std::size_t done_count() const { return done_; }
    [[nodiscard]] bool has_sections() const { return !root_.children.empty(); }
    // A run found two sections of one name: running on would only repeat it.
    [[nodiscard]] bool broken() const { return broken_; }
    // The path the run was in when an exception began to leave it.
    [[nodiscard]] const std::string& unwound_path() const { return unwound_path_; }

    // Whether the section `name` is entered in this run.
    bool enter(std::string_view name, SourcePosition where) {
        Node& parent = path_.empty() ? root_ : *path_.back();
        Node& child = child_of(parent, name, where);
        if (child.seen_in_run == run_) {
            broken_ = true;
            fail(where, "the section name " + debug_string(name) +
                            " is used twice in one scope: at " + position_text(child.where) +
                            " and at " + position_text(where));
        }
        child.seen_in_run = run_;
        if (child.done || parent.entered_child_in_run == run_) return false;
        parent.entered_child_in_run = run_;
        path_.push_back(&child);
        return true;
    }

    void leave() {
        if (std::uncaught_exceptions() > 0 && unwound_path_.empty()) unwound_path_ = path_note();
        Node& node = *path_.back();
        path_.pop_back();
        if (node.children_done()) {
            node.done = true;
            ++done_;
        }
    }

    [[nodiscard]] std::string path_note() const {
        if (path_.empty()) return {};
        std::string note = "\nin section ";
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (i > 0) note += " > ";
            write_quoted(note, path_[i]->name);
        }
        return note;
    }

  private:
    static Node& child_of(Node& parent, std::string_view name, SourcePosition where) {
        for (auto& child : parent.children) {
            if (child->name == name) return *child;
        }
        auto child = std::make_unique<Node>();
        child->name = name;
        child->where = where;
        return *parent.children.emplace_back(std::move(child));
    }

    Node root_;
    // The sections entered, below the root: a body without sections never
    // allocates it.
    std::vector<Node*> path_;
    std::size_t run_ = 0;
    std::size_t done_ = 0;
    bool broken_ = false;
    std::string unwound_path_;
};

thread_local Tracker* current_tracker = nullptr;

class ScopedTracker {
  public:
    explicit ScopedTracker(Tracker& tracker) : previous_(current_tracker) {
        current_tracker = &tracker;
    }
    ~ScopedTracker() { current_tracker = previous_; }
    ScopedTracker(const ScopedTracker&) = delete;
    ScopedTracker& operator=(const ScopedTracker&) = delete;

  private:
    Tracker* previous_;
};

bool skipped() {
    const TestState* state = detail::current_test();
    return state != nullptr && state->skip_reason().has_value();
}

// An exception that left a leaf fails the test with its what() and the
// path, so that the other leaves still run.
void fail_with_exception(const std::exception& error, const std::string& path) {
    const TestState* state = detail::current_test();
    fail_and_go_on(state != nullptr ? state->position() : SourcePosition{}, error.what() + path);
}

}  // namespace

std::string section_path_note() {
    return current_tracker != nullptr ? current_tracker->path_note() : std::string();
}

namespace detail {

Section::Section(SourcePosition where, std::string_view name) : entered_(false) {
    if (current_tracker == nullptr) fail(where, "VERDICT_SECTION is for the body of a test");
    entered_ = current_tracker->enter(name, where);
}

Section::~Section() {
    if (entered_) current_tracker->leave();
}

BodyResult run_leaves(BodyResult (*body)(const void*), const void* context) {
    Tracker tracker;
    const ScopedTracker scope(tracker);
    while (tracker.next_run()) {
        const std::size_t done_before = tracker.done_count();
        try {
            BodyResult result = body(context);
            if (!result.ok()) return result;
        } catch (const EndTest&) {
            if (skipped() || tracker.broken()) throw;
        } catch (const std::exception& error) {
            // Without sections there are no other leaves to save: the test
            // ends as any test does, by the runner's own exception report.
            if (!tracker.has_sections()) throw;
            fail_with_exception(error, tracker.unwound_path());
        }
        // A run that finished no section (its failure comes before any)
        // would only repeat itself.
        if (tracker.done_count() == done_before) break;
    }
    return BodyResult::success();
}

}  // namespace detail

}  // namespace verdict
