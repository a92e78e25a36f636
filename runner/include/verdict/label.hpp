#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <string>
#include <string_view>

namespace verdict {

// The name part that a text of any kind gives a test (a table row's
// description or printed value, a typed test's type): ASCII letters, digits
// and `_` stay as they are, each run of other bytes becomes one `_`, and `_`
// at either end is dropped. "parses --width=3" gives "parses_width_3",
// "std::pair<int, char>" gives "std_pair_int_char". A text with none of
// those characters gives an empty label, which a table refuses.
[[nodiscard]] std::string test_label(std::string_view text);

}  // namespace verdict

#endif  // VERDICT_CXX20
