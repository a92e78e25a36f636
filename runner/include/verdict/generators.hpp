#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Row lists for tables (VERDICT_TABLE) made from values: each row is a value,
// and its printed form names its test (verdict::test_label).
//
//   verdict::values(1, 10, 100)               rows 1, 10 and 100
//   verdict::bools()                          rows false and true
//   verdict::range(0, 10, 3)                  rows 0, 3, 6 and 9
//   verdict::product(verdict::bools(), verdict::values(1, 10))
//       rows (false, 1), (false, 10), (true, 1), (true, 10): tuples, named
//       false_1, false_10, true_1 and true_10; take them apart with
//       `const auto& [flag, count] = row;`
//
// Any range of printable values is a row list too: a std::vector of texts
// gives rows named after the texts.

#include <array>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <vector>

#include "verdict/range.hpp"

namespace verdict {

template <class... T>
[[nodiscard]] constexpr auto values(const T&... value) {
    return std::array<std::common_type_t<T...>, sizeof...(T)>{value...};
}

[[nodiscard]] constexpr std::array<bool, 2> bools() {
    return {false, true};
}

// first, first + step, ... while below `end`.
template <class T>
[[nodiscard]] std::vector<T> range(T first, T end, T step = T{1}) {
    std::vector<T> out;
    for (T value = first; value < end; value += step) out.push_back(value);
    return out;
}

namespace detail {

template <class Tuple, class Range, class... Rest>
void add_products(std::vector<Tuple>& out, const auto& head, const Range& range,
                  const Rest&... rest) {
    for (const auto& value : range) {
        auto longer = std::tuple_cat(head, std::tuple<ElementOf<Range>>(value));
        if constexpr (sizeof...(Rest) == 0) {
            out.push_back(std::move(longer));
        } else {
            add_products(out, longer, rest...);
        }
    }
}

}  // namespace detail

// Every combination of one value of each range, the last range varying fastest.
template <class... Ranges>
[[nodiscard]] std::vector<std::tuple<detail::ElementOf<Ranges>...>> product(
    const Ranges&... ranges) {
    std::vector<std::tuple<detail::ElementOf<Ranges>...>> out;
    detail::add_products(out, std::tuple<>{}, ranges...);
    return out;
}

}  // namespace verdict

#endif  // VERDICT_CXX20
