#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "options/option_table.hpp"
#include "options/results.hpp"

namespace verdict {

// The command line split into options and filters, before any option check.
struct ParsedArguments {
    std::string program_name = "...";
    std::vector<std::string> filters;
    // Per option, one entry per occurrence: its value, or empty for a flag.
    std::array<std::vector<std::string>, option_count> occurrences;

    [[nodiscard]] bool present(OptionId id) const { return !of(id).empty(); }
    [[nodiscard]] std::optional<std::string> value(OptionId id) const {
        if (of(id).empty()) return std::nullopt;
        return of(id).front();
    }
    [[nodiscard]] const std::vector<std::string>& of(OptionId id) const {
        return occurrences[static_cast<std::size_t>(id)];
    }
};

// Splits `args` (program name first) into options and filters. Fails with the
// first malformed, unknown or repeated option in argument order.
[[nodiscard]] std::variant<ParsedArguments, Rejection> parse_arguments(
    std::span<const std::string> args);

}  // namespace verdict
