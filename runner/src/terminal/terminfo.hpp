#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace verdict::terminal {

// Positions of the predefined capabilities this runner uses, in the order
// that compiled entries store them.
namespace capability {
inline constexpr std::size_t max_colors = 13;           // number "colors"
inline constexpr std::size_t exit_attribute_mode = 39;  // string "sgr0"
inline constexpr std::size_t set_a_foreground = 359;    // string "setaf"
inline constexpr std::size_t set_a_background = 360;    // string "setab"
}  // namespace capability

// The two layouts of a compiled entry: 16-bit numbers (magic 0432) and
// 32-bit numbers (magic 01036).
enum class NumberWidth { Short, Long };

// A user-defined capability, stored after the predefined ones under its name.
template <class Value>
struct Extended {
    std::string name;
    Value value;
};

// A compiled terminal description. Absent and cancelled capabilities are both
// nullopt: neither gives the terminal anything to do.
struct Terminfo {
    NumberWidth number_width = NumberWidth::Short;
    std::vector<std::string> names;
    std::vector<bool> booleans;
    std::vector<std::optional<std::int32_t>> numbers;
    std::vector<std::optional<std::string>> strings;
    std::vector<Extended<bool>> extended_booleans;
    std::vector<Extended<std::optional<std::int32_t>>> extended_numbers;
    std::vector<Extended<std::optional<std::string>>> extended_strings;
};

// Why bytes are not a usable entry; `offset` is where reading stopped.
struct TerminfoError {
    std::size_t offset = 0;
    std::string message;
};

using TerminfoResult = std::variant<Terminfo, TerminfoError>;

// Compiled entries are at most this large; anything bigger is not one.
inline constexpr std::size_t max_entry_size = 32768;

// Reads a compiled entry. Every count, offset and length is checked against
// the input, so damaged bytes give an error, never a read out of bounds.
[[nodiscard]] TerminfoResult parse_terminfo(std::string_view bytes);

// Lookups by position; nullopt when the entry is too short or lacks it.
[[nodiscard]] std::optional<std::int32_t> number_at(const Terminfo& entry, std::size_t index);
[[nodiscard]] std::optional<std::string_view> string_at(const Terminfo& entry, std::size_t index);

// Lookups of user-defined capabilities by name.
[[nodiscard]] std::optional<std::int32_t> extended_number(const Terminfo& entry,
                                                          std::string_view name);
[[nodiscard]] std::optional<std::string_view> extended_string(const Terminfo& entry,
                                                              std::string_view name);

}  // namespace verdict::terminal
