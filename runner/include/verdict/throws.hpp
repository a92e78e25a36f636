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

#if defined(__cpp_exceptions)

namespace verdict::detail {

// The exception being handled, as a failure text shows it: its type, and
// its what() when it has one.
[[nodiscard]] std::string current_exception_text();

// Evaluates the expression of a throws-anything check (or a does-not-throw
// check, when `throw_expected` is false) and fails when it went the other way.
void check_throws_any(Then then, SourcePosition where, bool throw_expected, const char* expression,
                      Evaluation evaluation);

}  // namespace verdict::detail

#define VERDICT_DETAIL_THROWS_ANY(then, expected) \
    ::verdict::detail::check_throws_any(then, VERDICT_HERE, expected, VERDICT_DETAIL_EVALUATED
#define VERDICT_DETAIL_EVALUATED(...) \
    #__VA_ARGS__,                 \
        ::verdict::detail::evaluation([&] { static_cast<void>(__VA_ARGS__); }, VERDICT_HERE))
#define VERDICT_CHECK_NO_THROW VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, false)
#define VERDICT_EXPECT_NO_THROW VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, false)
#define VERDICT_CHECK_THROWS_ANY VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, true)
#define VERDICT_EXPECT_THROWS_ANY VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, true)
#endif

#endif  // VERDICT_CXX20
