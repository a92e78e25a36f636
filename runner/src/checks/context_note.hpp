#pragma once

#include <string>

namespace verdict {

// The lines that show the calling thread's context (verdict/context.hpp),
// "\ncontext:" and one indented line for each entry, outermost first; or
// nothing outside any.
[[nodiscard]] std::string context_note();

}  // namespace verdict
