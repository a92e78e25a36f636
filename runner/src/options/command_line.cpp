/*
 * Builds the Options of a run from the split command line and the environment. parse_command_line
 * splits first, answers a request for help, then passes one shared Options through the table of
 * checks, where each check fills its fields or returns the failure that ends the parse. Later
 * checks lean on earlier ones: check_unstable settles allow_unstable, which the flag, shuffle and
 * format checks read. The fields that need no check are filled last, since that step moves strings
 * out of the parsed arguments.
 */
#include "options/command_line.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "options/arguments.hpp"
#include "options/number.hpp"

namespace verdict {
namespace {

using Failure = std::variant<Rejection, BadSetting>;
using CheckResult = std::optional<Failure>;

// Each check reads the parsed arguments (and, where it says so, the
// environment) and fills its part of the options.
using Check = CheckResult (*)(const ParsedArguments&, const EnvLookup&, Options&);

// `what` is the noun after the quoted name, so one text serves flags, options and format values,
// as in: The "json" format is only accepted.
[[nodiscard]] Rejection needs_unstable(std::string_view name, std::string_view what) {
    return {"The \"" + std::string(name) + "\" " + std::string(what) +
            " is only accepted on the nightly compiler with -Z unstable-options"};
}

// Has to run first, with options.entry already set. An adopter's entry gets allow_unstable even
// without the option, but a wrong value is still refused; the fixed list needs both the
// environment setting and the right value.
[[nodiscard]] CheckResult check_unstable(const ParsedArguments& args, const EnvLookup& env,
                                         Options& options) {
    const std::optional<std::string> value = args.value(OptionId::Unstable);
    if (options.entry == EntryKind::Adopter) {
        // Scripts written for the gated form keep working; the flag changes nothing.
        options.allow_unstable = true;
        if (value && *value != "unstable-options") return Rejection{"Unrecognized option to `Z`"};
        return std::nullopt;
    }
    if (!value) return std::nullopt;
    // Only the presence of the setting counts, not its value. It is tested before the option's
    // value, so without it a correct and a misspelt value get the same message.
    if (!env(unstable_setting)) {
        return Rejection{"the option `Z` is only accepted on the nightly compiler"};
    }
    if (*value != "unstable-options") return Rejection{"Unrecognized option to `Z`"};
    options.allow_unstable = true;
    return std::nullopt;
}

// Gates the two time flags as well, although check_time is what acts on them; that check can
// therefore read them without asking about allow_unstable. With several gated flags given, the one
// named is the first in the array, not the first on the command line.
[[nodiscard]] CheckResult check_experimental_flags(const ParsedArguments& args, const EnvLookup&,
                                                   Options& options) {
    constexpr std::array flags{OptionId::ForceRunInProcess, OptionId::ExcludeShouldPanic,
                               OptionId::FailFast, OptionId::ReportTime, OptionId::EnsureTime};
    if (!options.allow_unstable) {
        for (const OptionId flag : flags) {
            if (args.present(flag)) {
                return needs_unstable(option_spec(flag).long_name, "flag");
            }
        }
    }
    options.force_run_in_process = args.present(OptionId::ForceRunInProcess);
    options.exclude_should_panic = args.present(OptionId::ExcludeShouldPanic);
    options.fail_fast = args.present(OptionId::FailFast);
    return std::nullopt;
}

// Either flag alone turns timing on, and `ensure` is passed on to the reader of the time settings.
// With neither flag those settings are not read, so a malformed one cannot stop the run.
[[nodiscard]] CheckResult check_time(const ParsedArguments& args, const EnvLookup& env,
                                     Options& options) {
    const bool ensure = args.present(OptionId::EnsureTime);
    if (!ensure && !args.present(OptionId::ReportTime)) return std::nullopt;
    auto time = read_time_options(env, ensure);
    if (auto* bad = std::get_if<BadSetting>(&time)) return std::move(*bad);
    options.time_options = std::get<TimeOptions>(time);
    return std::nullopt;
}

// The flag wins over the environment. Where unstable options are not allowed, the flag is refused
// but the environment setting is passed over in silence.
[[nodiscard]] CheckResult check_shuffle(const ParsedArguments& args, const EnvLookup& env,
                                        Options& options) {
    if (args.present(OptionId::Shuffle)) {
        if (!options.allow_unstable) return needs_unstable("shuffle", "flag");
        options.shuffle = true;
    } else if (options.allow_unstable) {
        const std::optional<std::string> value = env(shuffle_setting);
        // Any value but "0" turns shuffling on, the empty one included; an unset variable leaves
        // it off.
        options.shuffle = value && *value != "0";
    }
    return std::nullopt;
}

// Must follow check_shuffle, which assigns options.shuffle from the environment and would undo
// what a seed turns on here. With the shuffle setting at "0" and a seed of 7 on the command line,
// the run is still shuffled. A seed on the command line also keeps the environment's seed from
// being read, so a bad one there does no harm.
[[nodiscard]] CheckResult check_shuffle_seed(const ParsedArguments& args, const EnvLookup& env,
                                             Options& options) {
    if (const std::optional<std::string> value = args.value(OptionId::ShuffleSeed)) {
        if (!options.allow_unstable) return needs_unstable("shuffle-seed", "option");
        const auto parsed = parse_decimal(*value);
        if (const auto* error = std::get_if<NumberError>(&parsed)) {
            return Rejection{"argument for --shuffle-seed must be a number (error: " +
                             std::string(number_error_text(*error)) + ")"};
        }
        options.shuffle_seed = std::get<std::uint64_t>(parsed);
    } else if (options.allow_unstable) {
        auto seed = read_shuffle_seed(env);
        if (auto* bad = std::get_if<BadSetting>(&seed)) return std::move(*bad);
        options.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);
    }
    // A seed only means something for a shuffled run.
    if (options.shuffle_seed) options.shuffle = true;
    return std::nullopt;
}

[[nodiscard]] CheckResult check_ignored(const ParsedArguments& args, const EnvLookup&,
                                        Options& options) {
    const bool include = args.present(OptionId::IncludeIgnored);
    const bool only = args.present(OptionId::Ignored);
    if (include && only) {
        return Rejection{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    // Both flags together were refused above, so the order of the two tests does not matter here.
    options.run_ignored = include ? RunIgnored::Also : only ? RunIgnored::Only : RunIgnored::No;
    return std::nullopt;
}

// Both spellings of the flag mean the same, and neither needs unstable options. The environment is
// asked only when both are absent, so a setting of "0" cannot cancel the flag.
[[nodiscard]] CheckResult check_capture(const ParsedArguments& args, const EnvLookup& env,
                                        Options& options) {
    if (args.present(OptionId::NoCapture) || args.present(OptionId::Nocapture)) {
        options.nocapture = true;
    } else {
        const std::optional<std::string> value = env(nocapture_setting);
        options.nocapture = value && *value != "0";
    }
    return std::nullopt;
}

[[nodiscard]] CheckResult check_test_threads(const ParsedArguments& args, const EnvLookup&,
                                             Options& options) {
    const std::optional<std::string> value = args.value(OptionId::TestThreads);
    if (!value) return std::nullopt;
    // The limit is the largest size_t, so the narrowing cast below loses nothing even where size_t
    // is smaller than 64 bits; a larger count fails as a number error.
    const auto parsed = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
    if (const auto* error = std::get_if<NumberError>(&parsed)) {
        return Rejection{"argument for --test-threads must be a number > 0 (error: " +
                         std::string(number_error_text(*error)) + ")"};
    }
    const std::uint64_t count = std::get<std::uint64_t>(parsed);
    // Zero parses as a number, so it needs a test and a message of its own.
    if (count == 0) return Rejection{"argument for --test-threads must not be 0"};
    options.test_threads = static_cast<std::size_t>(count);
    return std::nullopt;
}

// The words match exactly, so "Auto" is refused. Without the option, the default held by Options
// stays.
[[nodiscard]] CheckResult check_color(const ParsedArguments& args, const EnvLookup&,
                                      Options& options) {
    const std::optional<std::string> value = args.value(OptionId::Color);
    if (!value) return std::nullopt;
    if (*value == "auto") {
        options.color = ColorChoice::Auto;
    } else if (*value == "always") {
        options.color = ColorChoice::Always;
    } else if (*value == "never") {
        options.color = ColorChoice::Never;
    } else {
        return Rejection{"argument for --color must be auto, always, or never (was " + *value +
                         ")"};
    }
    return std::nullopt;
}

[[nodiscard]] CheckResult check_format(const ParsedArguments& args, const EnvLookup&,
                                       Options& options) {
    const std::optional<std::string> value = args.value(OptionId::Format);
    if (!value) {
        // Quiet only picks the format when none is named: "--quiet --format pretty" gives Pretty.
        options.format = args.present(OptionId::Quiet) ? Format::Terse : Format::Pretty;
        return std::nullopt;
    }
    if (*value == "pretty") {
        options.format = Format::Pretty;
    } else if (*value == "terse") {
        options.format = Format::Terse;
    } else if (*value == "json" || *value == "junit") {
        // An unknown format falls through to the last branch, so it gets the list of valid names
        // whether or not unstable options are allowed.
        if (!options.allow_unstable) return needs_unstable(*value, "format");
        options.format = *value == "json" ? Format::Json : Format::Junit;
    } else {
        return Rejection{"argument for --format must be pretty, terse, json or junit (was " +
                         *value + ")"};
    }
    return std::nullopt;
}

// The options no check can refuse.
void fill_plain_options(ParsedArguments&& args, Options& options) {
    options.list = args.present(OptionId::List);
    options.exact = args.present(OptionId::Exact);
    options.show_output = args.present(OptionId::ShowOutput);
    options.run_benchmarks = args.present(OptionId::Bench);
    // Asking for benchmarks alone leaves the tests out; asking for both runs both, and asking for
    // neither runs the tests.
    options.run_tests = !options.run_benchmarks || args.present(OptionId::Test);
    options.logfile = args.value(OptionId::Logfile);
    options.skip = args.of(OptionId::Skip);
    options.filters = std::move(args.filters);
    options.program_name = std::move(args.program_name);
}

// The order is part of the interface: with several faults, the earliest
// check's message is the one reported.
constexpr std::array<Check, 10> checks{
    check_unstable, check_experimental_flags, check_time,
    check_shuffle,  check_shuffle_seed,       check_ignored,
    check_capture,  check_test_threads,       check_color,
    check_format,
};

}  // namespace

// Splitting comes before the look for help, so an unknown or malformed option is rejected even
// beside --help.
ParseResult parse_command_line(std::span<const std::string> args, const EnvLookup& env,
                               EntryKind entry) {
    auto split = parse_arguments(args);
    if (auto* rejection = std::get_if<Rejection>(&split)) return std::move(*rejection);
    auto& parsed = std::get<ParsedArguments>(split);
    if (parsed.present(OptionId::Help)) return HelpRequested{std::move(parsed.program_name)};
    Options options;
    // Set before the loop because check_unstable decides by it.
    options.entry = entry;
    for (const Check check : checks) {
        if (CheckResult failure = check(parsed, env, options)) {
            // Failure holds two of the alternatives of ParseResult; the visit moves whichever is
            // present into the wider variant, so the caller can still tell a Rejection from a
            // BadSetting.
            return std::visit([](auto&& f) -> ParseResult { return std::move(f); },
                              std::move(*failure));
        }
    }
    fill_plain_options(std::move(parsed), options);
    read_tag_settings(env, options);
    return options;
}

}  // namespace verdict
