/*
 * Records failures and skips, then ends the running code as `then` asks: by throwing EndTest, by
 * giving up the thread without unwinding, or, for a failure with Then::GoOn, by simply returning.
 * fail_with sends a failure to the function for its kind of exit, and skip chooses its exit
 * itself. A failure is recorded before any exit is taken, and a forked child leaves through
 * leave_forked_child instead of unwinding.
 */
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/context_note.hpp"
#include "failure/escaped_check.hpp"
#include "failure/report.hpp"
#include "failure/terminate.hpp"
#include "failure/test_state.hpp"
#include "sections/section_path.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

void record(SourcePosition where, std::string_view message) {
    // The context must be read here, before unwinding destroys the ScopedContext entries that hold
    // it.
    record_check_failure(std::string(message) + context_note() + section_path_note(),
                         reported_position(where));
}

}  // namespace

void fail(SourcePosition where, std::string_view message) {
    record(where, message);
    // A child leaves the body at once: unwinding would take it into the runner.
    if (in_forked_child()) leave_forked_child(true);
    note_check_throw();
    throw detail::EndTest{};
}

void fail_without_unwinding(SourcePosition where, std::string_view message) {
    record(where, message);
    if (in_forked_child()) leave_forked_child(true);
    give_up_thread();
    // The process's main thread, working for no test: nothing else can end.
    std::abort();
}

void fail_and_go_on(SourcePosition where, std::string_view message) {
    record(where, message);
}

void skip(SourcePosition where, std::string_view reason) {
    detail::skip(Then::Stop, where, reason);
}

namespace detail {

void fail_with(Then then, SourcePosition where, std::string_view message) {
    // stop does not return, so the line after it runs for GoOn alone.
    if (then != Then::GoOn) stop(then, where, message);
    fail_and_go_on(where, message);
}

void stop(Then then, SourcePosition where, std::string_view message) {
    if (then == Then::StopWithoutUnwinding) fail_without_unwinding(where, message);
    fail(where, message);
}

void skip(Then then, SourcePosition where, std::string_view reason) {
    if (in_forked_child()) leave_forked_child(false);
    TestState* state = current_test();
    // With no current test there is nothing to mark, so the skip becomes a recorded failure; stop
    // does not return, so `state` is not null below.
    if (state == nullptr) stop(then, where, "VERDICT_SKIP is for a test's own threads");
    state->mark_skipped(reason);
    if (then == Then::StopWithoutUnwinding) {
        give_up_thread();
        std::abort();
    }
    note_check_throw();
    throw EndTest{};
}

void enter_check(SourcePosition where, const char* text) noexcept {
    enter_checked_site(where, text);
}

void leave_check() noexcept {
    leave_checked_site();
}

}  // namespace detail

}  // namespace verdict
