#pragma once

#include <string>

namespace verdict {

// The line that names the sections the calling thread's test is in
// ("\nin section ..."), or nothing outside sections.
[[nodiscard]] std::string section_path_note();

}  // namespace verdict
