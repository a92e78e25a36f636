#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Relational checks and floating-point equality within units in the last
// place (ULPs).
//
//   VERDICT_CHECK_LT(a, b[, message])    a < b      (also LE, GT, GE)
//   VERDICT_CHECK_FLOAT_EQ(a, b[, ulps]) a and b at most `ulps` (4 unless given)
//                                        representable values apart
//
// and the VERDICT_EXPECT_... forms that go on after a failure.

#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "verdict/check.hpp"

namespace verdict {

namespace detail {

// The place of a value in the order of all values of its type, as an
// integer: neighbours differ by one, and -0.0 and 0.0 share one place.
template <std::floating_point F>
[[nodiscard]] constexpr std::int64_t ulp_place(F value) {
    using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
    using Signed = std::make_signed_t<Bits>;
    const auto bits = std::bit_cast<Bits>(value);
    const auto magnitude = static_cast<Signed>(bits & (~Bits{0} >> 1));
    return (bits >> (sizeof(F) * 8 - 1)) != 0 ? -std::int64_t{magnitude} : magnitude;
}

// How many representable values lie from `a` to `b`; nothing for NaN.
template <std::floating_point F>
[[nodiscard]] constexpr std::optional<std::uint64_t> ulp_distance(F a, F b) {
    if (a != a || b != b) return std::nullopt;
    const std::int64_t x = ulp_place(a);
    const std::int64_t y = ulp_place(b);
    return x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                 : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

[[gnu::cold]] void fail_ulps(Then then, SourcePosition where, Shown left, Shown right,
                             const std::optional<std::uint64_t>& distance, std::uint64_t ulps);

}  // namespace detail

template <Then then = Then::Stop, std::floating_point A, std::floating_point B>
void check_float_eq(SourcePosition where, A left, B right, std::uint64_t ulps = 4) {
    // Compared in the narrower type: a float's neighbours are a float's.
    using F = std::conditional_t<(sizeof(A) < sizeof(B)), A, B>;
    const F a = static_cast<F>(left);
    const F b = static_cast<F>(right);
    const auto distance = detail::ulp_distance(a, b);
    if (distance && *distance <= ulps) return;
    detail::fail_ulps(then, where, detail::shown(a), detail::shown(b), distance, ulps);
}

}  // namespace verdict

#define VERDICT_CHECK_LT VERDICT_DETAIL_RELATION("VERDICT_CHECK_LT", VERDICT_DETAIL_STOP, Less)
#define VERDICT_CHECK_LE VERDICT_DETAIL_RELATION("VERDICT_CHECK_LE", VERDICT_DETAIL_STOP, LessEqual)
#define VERDICT_CHECK_GT VERDICT_DETAIL_RELATION("VERDICT_CHECK_GT", VERDICT_DETAIL_STOP, Greater)
#define VERDICT_CHECK_GE \
    VERDICT_DETAIL_RELATION("VERDICT_CHECK_GE", VERDICT_DETAIL_STOP, GreaterEqual)
#define VERDICT_EXPECT_LT VERDICT_DETAIL_RELATION("VERDICT_EXPECT_LT", ::verdict::Then::GoOn, Less)
#define VERDICT_EXPECT_LE \
    VERDICT_DETAIL_RELATION("VERDICT_EXPECT_LE", ::verdict::Then::GoOn, LessEqual)
#define VERDICT_EXPECT_GT \
    VERDICT_DETAIL_RELATION("VERDICT_EXPECT_GT", ::verdict::Then::GoOn, Greater)
#define VERDICT_EXPECT_GE \
    VERDICT_DETAIL_RELATION("VERDICT_EXPECT_GE", ::verdict::Then::GoOn, GreaterEqual)
#define VERDICT_CHECK_FLOAT_EQ \
    ::verdict::check_float_eq<VERDICT_DETAIL_STOP>(VERDICT_HERE, VERDICT_DETAIL_REST
#define VERDICT_EXPECT_FLOAT_EQ \
    ::verdict::check_float_eq<::verdict::Then::GoOn>(VERDICT_HERE, VERDICT_DETAIL_REST

#endif  // VERDICT_CXX20
