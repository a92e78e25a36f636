#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "verdict/options.hpp"

namespace verdict {

// One option's entry in the help text, without a final line break: the
// option part padded to column 24 (or followed by a line break and 24 spaces
// when it is that long), then the description wrapped to rows of at most 54
// characters, each row after the first indented by 24 spaces. An empty
// `long_name` means the option has only its letter.
[[nodiscard]] std::string help_row(std::optional<char> short_name, std::string_view long_name,
                                   std::string_view value_placeholder,
                                   std::string_view description);

// The whole help text, ending with a line break.
[[nodiscard]] std::string help_text(std::string_view program_name,
                                    EntryKind entry = EntryKind::FixedList);

}  // namespace verdict
