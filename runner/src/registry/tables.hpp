#pragma once

#include <span>
#include <string>

#include "verdict/descriptor.hpp"
#include "verdict/registry.hpp"

namespace verdict {

// One "error: ..." line per way the rows' labels fail to name tests: an empty
// label, a character other than an ASCII letter, digit or `_` (which filters
// and CTest names could not carry), a label used by more than one row. Rows
// are counted from 1. Empty when every row can be named.
[[nodiscard]] std::string table_label_problems(const TestDescriptor& table,
                                               std::span<const TableRow> rows);

}  // namespace verdict
