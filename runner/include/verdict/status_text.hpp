#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <string>

namespace verdict {

// The failure text of a body whose termination status is not 0.
[[nodiscard]] std::string nonzero_status_text(long long status);

}  // namespace verdict

#endif  // VERDICT_CXX20
