#pragma once

#include <string>

namespace verdict {

// The failure text of a body whose termination status is not 0.
[[nodiscard]] std::string nonzero_status_text(long long status);

}  // namespace verdict
