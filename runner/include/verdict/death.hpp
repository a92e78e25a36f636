#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Death checks: VERDICT_CHECK_DEATH(statement) passes when `statement` ends
// the process, by a signal or a non-zero exit status;
// VERDICT_CHECK_DEATH(statement, "text") also wants "text" in what the
// process wrote to standard error. The statement runs in a process of its
// own: the test's executable started again, which runs the test up to this
// check and then the statement. So the test's code before the check must
// reach it the same way each time, and the check must be on the test's own
// thread. A failed death check ends the test, as VERDICT_CHECK does.

#include <optional>
#include <string_view>
#include <type_traits>

#include "verdict/check.hpp"

namespace verdict::detail {

void check_death(SourcePosition where, std::string_view statement, void (*run)(void*),
                 void* context, std::optional<std::string_view> stderr_text);

template <class F>
void check_death_of(SourcePosition where, std::string_view statement, F&& run,
                    std::optional<std::string_view> stderr_text = std::nullopt) {
    check_death(
        where, statement, [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); }, &run,
        stderr_text);
}

}  // namespace verdict::detail

#define VERDICT_DETAIL_DEATH(statement, ...) #statement, [&] { statement; } __VA_OPT__(, ) __VA_ARGS__)
#define VERDICT_CHECK_DEATH ::verdict::detail::check_death_of(VERDICT_HERE, VERDICT_DETAIL_DEATH

#endif  // VERDICT_CXX20
