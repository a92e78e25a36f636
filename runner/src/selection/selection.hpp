#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

struct Selection {
    std::vector<TestDescriptor> tests;  // in registration order
    std::size_t filtered_out = 0;       // registered tests not selected
};

// The tests a run or a listing takes: filters, tags, skip filters, the
// exclusion of tests expected to fail and the ignored handling, in that order.
[[nodiscard]] Selection select_tests(std::span<const TestDescriptor> registered,
                                     const Options& options);

// Reorders `tests` in place, deterministically from `seed` and the names in
// their current order, with SipHash-1-3.
void shuffle_tests(std::vector<TestDescriptor>& tests, std::uint64_t seed);

}  // namespace verdict
