#pragma once

#include <span>
#include <string>
#include <vector>

#include "verdict/descriptor.hpp"

namespace verdict {

// Ascending byte order of name; tests of one name by source position, so a
// message about them reads the same whatever the link order was.
void sort_by_name(std::vector<TestDescriptor>& tests);

// One "error: ..." line per name that tests sorted by sort_by_name share,
// naming every position that declares it; empty when the names are unique.
[[nodiscard]] std::string duplicate_names_message(std::span<const TestDescriptor> sorted);

// "at FILE:LINE:COLUMN" of where the test's name starts.
[[nodiscard]] std::string position_of_name(const TestDescriptor& test);

// The items as a sentence lists them: "a", "a and b", "a, b and c".
[[nodiscard]] std::string listed(std::span<const std::string> items);

}  // namespace verdict
