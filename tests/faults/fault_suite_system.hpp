#pragma once

// The misbehaving tests that only one kind of system has.

#include <vector>

#include "verdict/descriptor.hpp"

namespace faults {

[[nodiscard]] std::vector<const verdict::TestDescriptor*> system_tests();

}  // namespace faults
