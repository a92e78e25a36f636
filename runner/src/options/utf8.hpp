#pragma once

#include <cstddef>
#include <string_view>

namespace verdict {

// The length of the well-formed UTF-8 sequence starting at `pos`, or 0 when
// the bytes there are not one (overlong forms and surrogates included).
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Characters, not bytes: a malformed byte counts as one.
[[nodiscard]] std::size_t utf8_length(std::string_view text);

}  // namespace verdict
