#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace verdict::terminal {

// A capability parameter: a number, or a text for the %s and %l operators.
using Parameter = std::variant<int, std::string>;

// The variables %PA..%PZ set and %gA..%gZ read. They keep their values from one
// expansion to the next, so a caller that wants that passes the same set again;
// the variables a..z start at zero in every expansion.
struct StaticVariables {
    std::array<Parameter, 26> values{};
};

struct ExpandError {
    std::size_t offset = 0;  // of the operator that failed
    std::string message;
};

using Expansion = std::variant<std::string, ExpandError>;

// Limits that keep the work and the output of one expansion small whatever
// the capability says.
inline constexpr std::size_t max_parameters = 9;
inline constexpr std::size_t max_stack_depth = 20;
inline constexpr std::size_t max_field_width = 1024;
inline constexpr std::size_t max_expansion_size = 65536;

// Expands a parameterised capability string. Every operator is checked
// before any is run, so a malformed string is an error whatever the
// parameters; so are a pop from an empty stack, a text where a number is
// needed (and the reverse), and more than `max_parameters` parameters.
// Division and remainder by zero give 0.
[[nodiscard]] Expansion expand(std::string_view capability, std::span<const Parameter> parameters,
                               StaticVariables& statics);
[[nodiscard]] Expansion expand(std::string_view capability, std::span<const Parameter> parameters);

// Removes the delay marks "$<5>", "$<2.5*/>" and the like: they ask for time
// on slow serial lines, not for bytes on the terminal. A "$" that does not
// start a well-formed mark stays.
[[nodiscard]] std::string without_padding(std::string_view text);

}  // namespace verdict::terminal
