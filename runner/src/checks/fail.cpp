#include <string>
#include <string_view>

#include "failure/report.hpp"
#include "failure/terminate.hpp"
#include "failure/test_state.hpp"
#include "sections/section_path.hpp"
#include "verdict/check.hpp"

namespace verdict {

void fail(SourcePosition where, std::string_view message) {
    record_check_failure(std::string(message) + section_path_note(), where);
    // A child leaves the body at once: unwinding would take it into the runner.
    if (in_forked_child()) leave_forked_child(true);
    note_check_throw();
    throw detail::EndTest{};
}

void fail_and_go_on(SourcePosition where, std::string_view message) {
    record_check_failure(std::string(message) + section_path_note(), where);
}

void skip(SourcePosition where, std::string_view reason) {
    if (in_forked_child()) leave_forked_child(false);
    TestState* state = detail::current_test();
    if (state == nullptr) fail(where, "VERDICT_SKIP is for a test's own threads");
    state->mark_skipped(reason);
    note_check_throw();
    throw detail::EndTest{};
}

namespace detail {

void fail_with(Then then, SourcePosition where, std::string_view message) {
    if (then == Then::Stop) fail(where, message);
    fail_and_go_on(where, message);
}

}  // namespace detail

}  // namespace verdict
