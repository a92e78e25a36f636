#pragma once

// Checks on whether an expression throws at all.
//
//   VERDICT_CHECK_NO_THROW(expression)     evaluating it throws nothing
//   VERDICT_CHECK_THROWS_ANY(expression)   evaluating it throws something
//
// and the VERDICT_EXPECT_... forms. A failed check inside the expression is
// that check's failure, as in the other throws checks.

#include <optional>
#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict {

namespace detail {

// The exception being handled, as a failure text shows it: its type, and
// its what() when it has one.
[[nodiscard]] std::string current_exception_text();

// The failure text of a check on whether `expression` throws, or nothing
// when it passed. `thrown` describes what it threw, if it did.
[[nodiscard]] std::optional<std::string> throws_any_failure(
    std::string_view expression, bool throw_expected, const std::optional<std::string>& thrown);

}  // namespace detail

template <Then then = Then::Stop>
void check_throws_any(SourcePosition where, std::string_view expression, bool throw_expected,
                      const std::optional<std::string>& thrown) {
    if (auto text = detail::throws_any_failure(expression, throw_expected, thrown))
        detail::failed<then>(std::move(*text), where);
}

}  // namespace verdict

#define VERDICT_DETAIL_THROWS_ANY(then, expected, expression)                                     \
    ::verdict::check_throws_any<then>(VERDICT_HERE, #expression, expected,                        \
                                      [&]() -> std::optional<std::string> {                       \
                                          try {                                                   \
                                              static_cast<void>(expression);                      \
                                          } catch (const ::verdict::detail::EndTest&) {           \
                                              throw;                                              \
                                          } catch (...) {                                         \
                                              return ::verdict::detail::current_exception_text(); \
                                          }                                                       \
                                          return std::nullopt;                                    \
                                      }())
#define VERDICT_CHECK_NO_THROW(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, false, expression)
#define VERDICT_EXPECT_NO_THROW(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, false, expression)
#define VERDICT_CHECK_THROWS_ANY(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::Stop, true, expression)
#define VERDICT_EXPECT_THROWS_ANY(expression) \
    VERDICT_DETAIL_THROWS_ANY(::verdict::Then::GoOn, true, expression)
