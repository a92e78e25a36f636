#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <iterator>
#include <type_traits>
#include <utility>

namespace verdict::detail {

// The type of a range's elements as a loop over it sees them, bare of const
// and reference: a table's row, a printed range's element, a generator's value.
template <class Range>
using ElementOf = std::remove_cvref_t<decltype(*std::begin(std::declval<const Range&>()))>;

}  // namespace verdict::detail

#endif  // VERDICT_CXX20
