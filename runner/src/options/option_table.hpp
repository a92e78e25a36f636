#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "verdict/options.hpp"

namespace verdict {

enum class OptionId {
    IncludeIgnored,
    Ignored,
    ForceRunInProcess,
    ExcludeShouldPanic,
    Test,
    Bench,
    List,
    FailFast,
    Help,
    Logfile,
    NoCapture,
    Nocapture,
    TestThreads,
    Skip,
    Quiet,
    Exact,
    Color,
    Format,
    ShowOutput,
    Unstable,
    ReportTime,
    EnsureTime,
    Shuffle,
    ShuffleSeed,
};

inline constexpr std::size_t option_count = static_cast<std::size_t>(OptionId::ShuffleSeed) + 1;

struct OptionInfo {
    OptionId id;
    std::optional<char> short_name;
    std::string_view long_name;    // empty: only the short name
    std::string_view placeholder;  // empty: the option takes no value
    std::string_view description;
    bool listed = true;  // shown in the help text
    bool repeatable = false;

    [[nodiscard]] constexpr bool takes_value() const { return !placeholder.empty(); }
    // How messages about repeats name the option.
    [[nodiscard]] std::string display_name() const;
};

// Every accepted option, in the order the help text lists them.
[[nodiscard]] std::span<const OptionInfo> option_table();

[[nodiscard]] const OptionInfo& option_spec(OptionId id);

// The description the help text lays out for the option, as the entry's help
// shows it.
[[nodiscard]] std::string help_description(const OptionInfo& option, EntryKind entry);

[[nodiscard]] const OptionInfo* find_long_option(std::string_view name);
[[nodiscard]] const OptionInfo* find_short_option(char letter);

}  // namespace verdict
