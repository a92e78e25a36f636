#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <variant>

namespace verdict {

enum class NumberError { Empty, InvalidDigit, TooLarge };

// The reason as the rejection and failure texts quote it.
[[nodiscard]] std::string_view number_error_text(NumberError error);

// A decimal unsigned number with an optional leading "+", no larger than
// `max`. Reads left to right, so the first fault found is the one reported.
[[nodiscard]] std::variant<std::uint64_t, NumberError> parse_decimal(
    std::string_view text, std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

}  // namespace verdict
