#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Checks on whether an expression throws at all.
//
//   VERDICT_CHECK_NO_THROW(expression)     evaluating it throws nothing
//   VERDICT_CHECK_THROWS_ANY(expression)   evaluating it throws something
//
// and the VERDICT_EXPECT_... forms. A failed check inside the expression is
// that check's failure, as in the other throws checks.

#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict::detail {

// The exception being handled, as a failure text shows it: its type, and
// its what() when it has one.
[[nodiscard]] std::string current_exception_text();

// Evaluates the expression of a throws-anything check (or a does-not-throw
// check, when `throw_expected` is false) and fails when it went the other way.
void check_throws_any(Then then, SourcePosition where, const char* expression, bool throw_expected,
                      Evaluation evaluation);

}  // namespace verdict::detail

#define VERDICT_DETAIL_THROWS_ANY(then, expected, expression) \
    ::verdict::detail::check_throws_any(                      \
        then, VERDICT_HERE, #expression, expected,            \
        ::verdict::detail::evaluation([&] { static_cast<void>(expression); }))
#define VERDICT_CHECK_NO_THROW(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, false, expression)
#define VERDICT_EXPECT_NO_THROW(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, false, expression)
#define VERDICT_CHECK_THROWS_ANY(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, true, expression)
#define VERDICT_EXPECT_THROWS_ANY(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, true, expression)

#endif  // VERDICT_CXX20
